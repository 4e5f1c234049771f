// The colour-management object: opening with the extension fallback, bounded tag tables,
// names and headers, saving (private tags kept byte for byte, never a damaged target),
// and the display profile paths while the system profile is ignored.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "Profiling/commonCMS.h"
#include "Profiling/iccByteOrder.h"
#include "Profiling/iccMD5.h"
#include "Profiling/lcms.h"
#include "Profiling/monCal.h"
#include "Profiling/lcmsTransforms.h"
#include "foundation/HandyServices.h"
#include "lcmsTestProfiles.h"
#include "support/colourOracle.h"
#include "support/testSupport.h"

namespace {

using namespace lcms_test;
using lumivane_test::TempDir;

// Each channel gets its own slope, so swapped channels would show: entry 255 is 65535 for c = 0
// but 255 * 257 - 2 * 3 * 255 = 64005 for c = 2. With c from 0 to 2 and i from 0 to 255 the result
// stays within 16 bits.
uint16_t rampEntry(int c, int i) { return static_cast<uint16_t>(i * 257 - c * 3 * i); }

TEST(LcmsOpen, ExtensionFallbackBetweenIccAndIcm)
{
    TempDir dir;
    writeFile(dir.str() + "/a.icc", srgbProfile());
    // The upper-case name matters only on a case-sensitive file system: asking for b.icc falls
    // back to b.icm, which is a different file from b.ICM there.
    writeFile(dir.str() + "/b.ICM", srgbProfile());
    struct Case {
        const char* name;
        bool opens;
    } cases[] = {
        {"a.icc", true},  {"a.icm", true},  {"a.ICM", true}, {"b.icc", false}, // b.ICM: only lower-case "icm" is tried
        {"c.icc", false}, {"a.tif", false}, {"a", false},
    };
    for (const Case& c : cases) {
        void* p = gCMS.lcms_OpenProfileFromFile((dir.str() + "/" + c.name).c_str());
        EXPECT_EQ(p != nullptr, c.opens) << c.name;
        if (p) {
            // The handle reports the file that was really opened, not the name asked for: a.icm
            // and a.ICM both come back as a.icc. Each case that opens ends at that one file.
            EXPECT_EQ(lcms::lcms_ProfilePath(p), dir.str() + "/a.icc");
        }
        // This also runs for the cases that failed to open, so closing a null handle has to return
        // 0 as well.
        EXPECT_EQ(gCMS.lcms_CloseProfile(p), 0);
    }
}

TEST(LcmsOpen, RefusesDamagedTagTables)
{
    Bytes good = srgbProfile();
    void* p = gCMS.lcms_OpenProfileFromMem(good.data(), good.size());
    ASSERT_NE(p, nullptr);
    gCMS.lcms_CloseProfile(p);

    Bytes tooMany = good;
    // The tag count is the big-endian 32-bit number right after the 128-byte ICC header. Little
    // CMS keeps at most 100 tags in a profile, so 101 is one too many.
    iccPut32(tooMany.data() + 128, 101);
    EXPECT_EQ(gCMS.lcms_OpenProfileFromMem(tooMany.data(), tooMany.size()), nullptr);

    Bytes beyond = good;
    // Past the header come 4 bytes of count and 4 of the first tag's signature, so the offset
    // field is at byte 136. Adding a size to this offset in 32 bits wraps to a small number, for
    // example 0xFFFFFFF0 + 0x20 = 0x10, so comparing only that sum with the length would let the
    // entry through.
    iccPut32(beyond.data() + 128 + 4 + 4, 0xFFFFFFF0u); // first tag's offset past the end (and wrapping)
    EXPECT_EQ(gCMS.lcms_OpenProfileFromMem(beyond.data(), beyond.size()), nullptr);

    // The first 12-byte table entry covers bytes 132 to 143. Cutting at 140 keeps its signature
    // and offset but loses its size, so the table itself is incomplete.
    Bytes truncated(good.begin(), good.begin() + 140);
    EXPECT_EQ(gCMS.lcms_OpenProfileFromMem(truncated.data(), truncated.size()), nullptr);
}

TEST(LcmsNames, ProductNameIsCutAtTheMaximum)
{
    const std::string longName(300, 'n');
    Bytes bytes = srgbProfile({}, longName);
    void* p = gCMS.lcms_OpenProfileFromMem(bytes.data(), bytes.size());
    ASSERT_NE(p, nullptr);
    char name[300];
    // The filler shows how far the call writes: 255 characters, the NUL at index 255, and index
    // 256 still 'x'. The length passed in does not count the terminator, so a buffer needs one
    // byte more than it.
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(gCMS.lcms_TakeProductName(p, name, 255), 0);
    EXPECT_EQ(std::strlen(name), 255u);
    EXPECT_EQ(name[256], 'x');
    // No length is passed here, so callers rely on the same cut at 255 characters and must supply
    // at least 256 bytes.
    EXPECT_EQ(commonGetRealProfileName(p, name), 0);
    EXPECT_EQ(std::string(name), longName.substr(0, 255));
    gCMS.lcms_CloseProfile(p);
    EXPECT_EQ(gCMS.lcms_TakeProductName(nullptr, name, 255), 1);
}

TEST(LcmsHeader, FilledFromTheProfileAndWrittenBack)
{
    Bytes bytes = srgbProfile();
    // The header keeps the date as six big-endian 16-bit numbers from byte 24 on. The values
    // expected below are the calendar ones, year 2024 and month 2, not the 124 and 1 that a struct
    // tm would hold.
    iccPut16(bytes.data() + 24, 2024); // creation date 2024-02-29 13:14:15
    iccPut16(bytes.data() + 26, 2);
    iccPut16(bytes.data() + 28, 29);
    iccPut16(bytes.data() + 30, 13);
    iccPut16(bytes.data() + 32, 14);
    iccPut16(bytes.data() + 34, 15);
    void* p = gCMS.lcms_OpenProfileFromMem(bytes.data(), bytes.size());
    ASSERT_NE(p, nullptr);
    icHeader h{};
    ASSERT_EQ(gCMS.lcms_GetProfileHeader(p, h), 0);
    // The size is not taken from the profile; it reads 0 although the profile plainly has bytes.
    EXPECT_EQ(h.size, 0u);
    EXPECT_EQ(h.cmmId, iccSig("appl"));
    EXPECT_EQ(h.deviceClass, iccSig("mntr"));
    EXPECT_EQ(h.colorSpace, iccSig("RGB "));
    EXPECT_EQ(h.pcs, iccSig("XYZ "));
    const uint16_t date[6] = {2024, 2, 29, 13, 14, 15};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(h.date[i], date[i]) << i;
    EXPECT_EQ(h.magic, iccSig("acsp"));
    EXPECT_EQ(h.platform, iccSig("MSFT"));
    EXPECT_EQ(h.manufacturer, iccSig("APPL"));
    EXPECT_EQ(h.creator, iccSig("lcms"));
    // The illuminant is D50 in s15Fixed16, where 0x10000 is 1.0: 0xF6D6 / 65536 = 0.9642 and
    // 0xD32D / 65536 = 0.8249.
    EXPECT_EQ(h.illuminant[0], 0xF6D6);
    EXPECT_EQ(h.illuminant[1], 0x10000);
    EXPECT_EQ(h.illuminant[2], 0xD32D);

    h.renderingIntent = 3;
    h.flags = 0x00020000;
    h.deviceClass = iccSig("scnr");
    ASSERT_EQ(gCMS.lcms_SetProfileHeader(p, h), 0);
    icHeader again{};
    // The changes are read back through the same open handle, so they take effect without a save.
    gCMS.lcms_GetProfileHeader(p, again);
    EXPECT_EQ(again.renderingIntent, 3u);
    EXPECT_EQ(again.flags, 0x00020000u);
    EXPECT_EQ(again.deviceClass, iccSig("scnr"));
    gCMS.lcms_CloseProfile(p);

    icHeader untouched{};
    // 77 is just a marker: with a null handle the caller's struct must be left as it was, not
    // cleared.
    untouched.size = 77;
    gCMS.lcms_GetProfileHeader(nullptr, untouched);
    EXPECT_EQ(untouched.size, 77u);
}

// A calibration record in native order with recognisable values, behind the tag's
// 8-byte header.
Bytes nativeCalibrationTag()
{
    // The first 8 bytes stay zero, and the record has to fit in the 992 that follow. The values
    // chosen are spread over counts and floats so that a wrong byte flip in one of them shows up.
    Bytes tag(1000, 0);
    MonCal rec{};
    rec.lumCount = 51;
    rec.curveCount = 21;
    rec.gamma[0] = 2.2f;
    rec.lumX[3] = 0.25f;
    // Index 20 is the last of the 21 points that curveCount announces, so a flip that stops one
    // short is noticed.
    rec.curveY[2][20] = 1.0f;
    rec.monitorValues[kMonCalContrast] = 80;
    rec.monitorData[0] = 0xAB;
    std::memcpy(tag.data() + 8, &rec, sizeof rec);
    return tag;
}

TEST(LcmsSave, PrivateTagsSurviveOpenAddSaveByteForByte)
{
    TempDir dir;
    const std::string path = dir.str() + "/display.icc";
    const Bytes pqor = textTag("Gamma=2.20\nWhite=D65\nLuminance=120");
    const Bytes vcgt = vcgtTag(rampEntry);
    // An arbitrary byte pattern under a private type: nothing can rebuild it from parsed values,
    // so it survives only if the bytes themselves are carried over.
    Bytes wtsp(152);
    for (size_t i = 0; i < wtsp.size(); ++i)
        wtsp[i] = static_cast<uint8_t>(i * 7);
    iccPut32(wtsp.data(), iccSig("wtsp"));
    Bytes original = srgbProfile({{iccSig("pQOR"), pqor}, {iccSig("vcgt"), vcgt}, {iccSig("wtsp"), wtsp}}, "Display");
    std::memcpy(&original[80], "KX  ", 4); // made by the system's own profile writer
    writeFile(path, original);

    CMProfileRef p = nullptr;
    ASSERT_EQ(commonOpenProfilePath(path.c_str(), &p), 0);
    // Reading the private tags (which flips them to native order) must not change what is saved.
    uint32_t size = 0;
    ASSERT_EQ(commonCMGetProfileElement(p, iccSig("vcgt"), &size, nullptr), 0);
    ASSERT_EQ(commonCMGetProfileElement(p, iccSig("pQOR"), &size, nullptr), 0);
    Bytes cal = nativeCalibrationTag();
    // Written over the file the profile was opened from, while it is open.
    ASSERT_EQ(commonProfWriteTagPtr(p, iccSig("pMC "), cal.data(), 1000), 0);
    commonCMCloseProfile(p);

    const Bytes saved = readFile(path);
    // rawTag works on the file's bytes, not through an open profile. The text here has no closing
    // NUL, and a text tag that is written anew gains one, so equality means the tag was copied and
    // not rewritten.
    EXPECT_EQ(rawTag(saved, iccSig("pQOR")), pqor);
    EXPECT_EQ(rawTag(saved, iccSig("vcgt")), vcgt);
    EXPECT_EQ(rawTag(saved, iccSig("wtsp")), wtsp);
    EXPECT_EQ(std::string(saved.begin() + 80, saved.begin() + 84), "KX  ") << "an updated profile keeps its creator";
    // The calibration record is stored big-endian behind its header.
    const Bytes pmc = rawTag(saved, iccSig("pMC "));
    ASSERT_EQ(pmc.size(), 1000u);
    MonCal expected;
    std::memcpy(&expected, cal.data() + 8, sizeof expected);
    // FlipMonCal works in place, so it is applied to a copy; cal must stay native for the
    // read-back comparison further down. The comparison skips the first 8 bytes because cal's
    // header was left zero.
    FlipMonCal(expected);
    EXPECT_EQ(std::memcmp(pmc.data() + 8, &expected, sizeof expected), 0);
    // A check that does not depend on FlipMonCal: had the count been left little-endian, 51 would
    // read here as 0x3300, which is 13056.
    EXPECT_EQ(iccGet16(pmc.data() + 8), 51);

    // And read back to native order through the layer.
    ASSERT_EQ(commonOpenProfilePath(path.c_str(), &p), 0);
    Bytes back(1000);
    // size goes in as the room in the buffer and was last used for the pQOR query, so it has to be
    // set again before this call.
    size = 1000;
    ASSERT_EQ(commonCMGetProfileElement(p, iccSig("pMC "), &size, back.data()), 0);
    EXPECT_EQ(std::memcmp(back.data() + 8, cal.data() + 8, sizeof(MonCal)), 0);
    char name[256];
    EXPECT_EQ(commonCMCopyProfileDescriptionString(p, name), 0);
    EXPECT_STREQ(name, "Display");
    commonCMCloseProfile(p);
}

// A profile updated in place (a validation's results in its calibration tag) names its
// new bytes by its ID: the ID it was read with named bytes no longer there, and colord and
// other readers that check it take the profile for a damaged one. One without an ID stays so.
TEST(LcmsSave, AnUpdatedProfileCarriesTheIdOfItsNewBytes)
{
    for (const bool withId : {true, false}) {
        SCOPED_TRACE(withId ? "with an ID" : "without one");
        TempDir dir;
        const std::string path = dir.str() + "/display.icc";
        Bytes original = srgbProfile({{iccSig("pQOR"), textTag("Gamma=2.20")}}, "Display");
        uint8_t id[16] = {0};
        if (withId) {
            ASSERT_TRUE(ICC_ComputeProfileID(original.data(), original.size(), id));
            // Bytes 84 to 99 of the ICC header hold the profile ID, an MD5 sum over the profile.
            std::memcpy(&original[84], id, 16);
        }
        writeFile(path, original);
        CMProfileRef p = nullptr;
        ASSERT_EQ(commonOpenProfilePath(path.c_str(), &p), 0);
        Bytes cal = nativeCalibrationTag();
        ASSERT_EQ(commonProfWriteTagPtr(p, iccSig("pMC "), cal.data(), 1000), 0);
        commonCMCloseProfile(p);

        const Bytes saved = readFile(path);
        ASSERT_GE(saved.size(), 100u);
        // Without a real change to the file the old ID would still be right, and the checks below
        // would prove nothing.
        ASSERT_NE(saved, original);
        const Bytes savedId(saved.begin() + 84, saved.begin() + 100);
        if (!withId) {
            // Sixteen zero bytes are how ICC marks a profile whose ID was not calculated; saving
            // must not add one.
            EXPECT_EQ(savedId, Bytes(16, 0));
            continue;
        }
        uint8_t expected[16];
        // The ICC rules count the ID field itself as zero while summing, so the ID can be
        // recomputed from a file that already carries it.
        ASSERT_TRUE(ICC_ComputeProfileID(saved.data(), saved.size(), expected));
        EXPECT_EQ(savedId, Bytes(expected, expected + 16));
        EXPECT_NE(savedId, Bytes(id, id + 16));
    }
}

// Stands in for the callback that writes custom tags; returning false is enough to make the whole
// save fail.
bool failingSave(cmsHPROFILE, uint32_t, void*, uint32_t) { return false; }

TEST(LcmsSave, AFailedSaveLeavesTheTargetAsItWas)
{
    TempDir dir;
    const std::string path = dir.str() + "/keep.icc";
    writeFile(path, srgbProfile({{iccSig("pQOR"), textTag("A=1")}}));
    const Bytes before = readFile(path);

    void* p = gCMS.lcms_OpenProfileFromFile(path.c_str());
    ASSERT_NE(p, nullptr);
    Bytes tag = textTag("B=2");
    // lcms_cmsAddTag is given a pointer and no length, so the NUL marks where the text ends.
    tag.push_back(0);
    ASSERT_TRUE(gCMS.lcms_cmsAddTag(p, iccSig("pQOR"), tag.data()));
    // The callback is global, so the default must be back before the later saves and other tests
    // run. The check in between is an EXPECT, not an ASSERT, so that a failure cannot return from
    // the test before the default is restored.
    mycmsSetSaveCustomTagCallback(failingSave);
    EXPECT_EQ(gCMS.lcms_SaveProfile(p), 1);
    mycmsSetSaveCustomTagCallback(saveCustomTagDefault);
    EXPECT_EQ(readFile(path), before);
    // A target in a folder that does not exist fails too, and the save must not create the folder
    // on the way.
    EXPECT_EQ(gCMS.lcms_SaveProfile(p, (dir.str() + "/no/such/folder/x.icc").c_str()), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "no"));

    // A successful save replaces it whole.
    EXPECT_EQ(gCMS.lcms_SaveProfile(p), 0);
    gCMS.lcms_CloseProfile(p);
    Bytes expected = textTag("B=2");
    expected.push_back(0); // a text tag is written with its NUL
    EXPECT_EQ(rawTag(readFile(path), iccSig("pQOR")), expected);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "keep.icc"); // no temporary file left behind

    EXPECT_EQ(gCMS.lcms_SaveProfile(nullptr), 1);
    Bytes memory = srgbProfile();
    void* unnamed = gCMS.lcms_OpenProfileFromMem(memory.data(), memory.size());
    EXPECT_EQ(gCMS.lcms_SaveProfile(unnamed), 1); // no file of its own
    gCMS.lcms_CloseProfile(unnamed);
}

// Points the resource folder at a temporary directory and switches gCMS to its own table of
// display profiles. gCMS is shared by the tests in this program, so the flag and the table are
// reset after each test; otherwise later tests would see them.
class LcmsIgnoringSystem : public ::testing::Test {
protected:
    void SetUp() override
    {
        gCMS.mIgnoreSystemProfile = true;
        commonFolders::customCalibratorResourcesPath = resources.str();
    }
    void TearDown() override
    {
        gCMS.mIgnoreSystemProfile = false;
        for (auto& p : gCMS.mDisplayProfilePath)
            p.clear();
    }
    TempDir resources;
};

TEST_F(LcmsIgnoringSystem, OwnDisplayPathsWithTheDefaultAsFallback)
{
    // The test does not create this file: the fallback path is returned whether or not a profile
    // is there, so callers still have to cope with a failed open.
    const std::string fallback = resources.str() + "/Support/Profiles/DefaultDisplayProfile.icc";
    EXPECT_EQ(gCMS.lcms_GetSystemProfilePath(0), fallback); // empty entry

    gCMS.mDisplayProfilePath[0] = resources.str() + "/missing.icc";
    EXPECT_EQ(gCMS.lcms_GetSystemProfilePath(0), fallback); // entry without a file

    const std::string zero = resources.str() + "/zero.icc", two = resources.str() + "/two.icc";
    writeFile(zero, srgbProfile());
    writeFile(two, srgbProfile());
    gCMS.mDisplayProfilePath[0] = zero;
    gCMS.mDisplayProfilePath[2] = two;
    EXPECT_EQ(gCMS.lcms_GetSystemProfilePath(2), two);
    // An index outside the table, above or below, gives display 0's own entry and not the default
    // profile, as long as that entry's file exists.
    EXPECT_EQ(gCMS.lcms_GetSystemProfilePath(9), zero); // beyond the table: display 0's
    EXPECT_EQ(gCMS.lcms_GetSystemProfilePath(-1), zero);
    char buffer[256];
    // The buffer form returns a status, 0 for success, and copies the path out; the last argument
    // may be null.
    EXPECT_EQ(gCMS.lcms_GetSystemProfilePath(2, buffer, nullptr), 0);
    EXPECT_STREQ(buffer, two.c_str());
}

TEST_F(LcmsIgnoringSystem, AssigningOnlyLoadsTheVideoTable)
{
    const std::string path = resources.str() + "/p.icc";
    writeFile(path, srgbProfile());
    EXPECT_EQ(gCMS.lcms_SetSystemProfile(0, path.c_str(), false, false), 0);
    // The .current file would record the assignment for display 0; it must not appear while the
    // system profile is ignored.
    EXPECT_FALSE(std::filesystem::exists(commonFolders::getSystemProfilesFolder() + "display-0.current"));
}

TEST(LcmsFolders, LocalDisplayProfileFolder)
{
    // -1 asks for the base folder, without a trailing slash; a display number adds its own
    // subfolder, which exists when the call returns.
    const std::string base = gCMS.lcms_GetLocalDisplayProfileBaseFolder(-1);
    EXPECT_EQ(base.substr(base.size() - std::strlen("Zuvezav Urorevo/Profiles")), "Zuvezav Urorevo/Profiles");
    const std::string own = gCMS.lcms_GetLocalDisplayProfileBaseFolder(42);
    EXPECT_EQ(own, base + "/42");
    EXPECT_TRUE(std::filesystem::is_directory(own));
    // The folder must lie under XDG_DATA_HOME, which has to be set for this test because its value
    // is used directly.
    EXPECT_EQ(std::string(getenv("XDG_DATA_HOME")), own.substr(0, std::strlen(getenv("XDG_DATA_HOME"))));
}

} // namespace

#include "platform/x11screens/x11Gamma.h"

namespace {

TEST(VideoRamp, ResampledToTheCrtcLength)
{
    std::vector<uint16_t> ramp(256);
    for (int i = 0; i < 256; ++i)
        ramp[i] = static_cast<uint16_t>(i * 257);
    // Multiplying by 257 spreads 0 to 255 over the full 16 bits, as 255 * 257 = 65535. At equal
    // length the ramp must come back unchanged.
    EXPECT_EQ(x11screens::resampleRamp(ramp, 256), ramp);
    const auto wide = x11screens::resampleRamp(ramp, 1024);
    ASSERT_EQ(wide.size(), 1024u);
    EXPECT_EQ(wide.front(), 0);
    EXPECT_EQ(wide.back(), 65535);
    // Entry 511 of 1024 lies at 511 * 255 / 1023 = 127.375 in the source, which gives 127.375 *
    // 257 = about 32735. Taking the nearest entry, 127 * 257 = 32639, would miss by 96, so the
    // tolerance of 40 demands interpolation.
    EXPECT_NEAR(wide[511], 32735, 40);
    const auto narrow = x11screens::resampleRamp(wide, 256);
    for (int i = 0; i < 256; ++i)
        EXPECT_NEAR(narrow[i], ramp[i], 1) << i;
    // An empty ramp gives zeros, and a single entry, with no neighbour to interpolate towards, is
    // repeated.
    EXPECT_EQ(x11screens::resampleRamp({}, 4), std::vector<uint16_t>(4, 0));
    EXPECT_EQ(x11screens::resampleRamp({7}, 3), std::vector<uint16_t>(3, 7));
}

} // namespace

namespace {

TEST(LcmsSave, PrivateTablesAreStoredAsSixteenBitTables)
{
    TempDir dir;
    const std::string path = dir.str() + "/tables.icc";
    writeFile(path, srgbProfile());

    // A table taken from a real printer profile (parsed form), added as "o2B0".
    void* printer = gCMS.lcms_OpenProfileFromFile(cmykProfilePath().c_str());
    ASSERT_NE(printer, nullptr);
    // With mRawLUT off, a table tag is handed out as a cmsPipeline pointer, so size is that of the
    // pointer and not of the table.
    gCMS.mRawLUT = false;
    cmsPipeline* table = nullptr;
    uint32_t size = sizeof table;
    ASSERT_TRUE(gCMS.lcms_cmsGetTagData(printer, iccSig("A2B1"), &table, &size, false));
    // The table is used long after this close, so it has to be a copy of the caller's own; both
    // pipelines are freed at the end of the test.
    gCMS.lcms_CloseProfile(printer);
    ASSERT_NE(table, nullptr);

    void* p = gCMS.lcms_OpenProfileFromFile(path.c_str());
    ASSERT_NE(p, nullptr);
    // The address of the pointer is passed, the same form in which lcms_cmsGetTagData delivered
    // the table.
    ASSERT_TRUE(gCMS.lcms_cmsAddTag(p, iccSig("o2B0"), &table));
    EXPECT_EQ(gCMS.lcms_SaveProfile(p), 0);
    gCMS.lcms_CloseProfile(p);

    const Bytes raw = rawTag(readFile(path), iccSig("o2B0"));
    // In a 16-bit table the type header, matrix and entry counts take the first 52 bytes, so more
    // than that means table data follows. Bytes 8 and 9 are the input and output channels: four
    // inks in, three colour values out.
    ASSERT_GT(raw.size(), 52u);
    EXPECT_EQ(iccGet32(raw.data()), iccSig("mft2"));
    EXPECT_EQ(raw[8], 4);
    EXPECT_EQ(raw[9], 3);

    // Read back parsed, it converts as the original table does.
    p = gCMS.lcms_OpenProfileFromFile(path.c_str());
    cmsPipeline* back = nullptr;
    size = sizeof back;
    ASSERT_TRUE(gCMS.lcms_cmsGetTagData(p, iccSig("o2B0"), &back, &size, false));
    // Set back before the next ASSERT can leave the test, because the flag is shared through gCMS.
    gCMS.mRawLUT = true;
    gCMS.lcms_CloseProfile(p);
    ASSERT_NE(back, nullptr);
    const cmsFloat32Number inks[4] = {0.2f, 0.4f, 0.6f, 0.1f};
    cmsFloat32Number a[3], b[3];
    // Float evaluation takes inks from 0 to 1. The tolerance leaves room for the rounding to 16
    // bits.
    cmsPipelineEvalFloat(inks, a, table);
    cmsPipelineEvalFloat(inks, b, back);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], 0.01) << i;
    cmsPipelineFree(table);
    cmsPipelineFree(back);
}

} // namespace

namespace {

TEST(LcmsSave, APrinterProfileConvertsTheSameAfterSaving)
{
    TempDir dir;
    const std::string copy = dir.str() + "/printer.icc";
    void* p = gCMS.lcms_OpenProfileFromFile(cmykProfilePath().c_str());
    ASSERT_NE(p, nullptr);
    Bytes pqor = textTag("Printer=1");
    pqor.push_back(0);
    ASSERT_TRUE(gCMS.lcms_cmsAddTag(p, iccSig("pQOR"), pqor.data()));
    // Saving to another path leaves the source profile alone, so it can serve as the reference
    // below.
    ASSERT_EQ(gCMS.lcms_SaveProfile(p, copy.c_str()), 0);
    gCMS.lcms_CloseProfile(p);

    // Both files are opened with Little CMS directly, so the comparison does not lean on the layer
    // that did the saving.
    cmsHPROFILE before = cmsOpenProfileFromFile(cmykProfilePath().c_str(), "r");
    cmsHPROFILE after = cmsOpenProfileFromFile(copy.c_str(), "r");
    ASSERT_NE(after, nullptr);
    for (cmsUInt32Number intent : {INTENT_PERCEPTUAL, INTENT_RELATIVE_COLORIMETRIC, INTENT_SATURATION}) {
        // The oracles live inside the loop body and are gone before the profiles they were built
        // from are closed.
        const lumivane_test::LabOracle a(before, TYPE_CMYK_DBL, intent), b(after, TYPE_CMYK_DBL, intent);
        ASSERT_TRUE(b);
        // Inks are in percent for TYPE_CMYK_DBL: bare paper, solid cyan, a mixture and full
        // coverage, so the corners of the table are tested as well as a point between its nodes.
        const double inks[][4] = {{0, 0, 0, 0}, {100, 0, 0, 0}, {30, 60, 10, 20}, {100, 100, 100, 100}};
        for (const auto& ink : inks)
            EXPECT_LT(lumivane_test::deltaE76(a.lab(ink), b.lab(ink)), 0.05) << intent;
    }
    cmsCloseProfile(before);
    cmsCloseProfile(after);
    Bytes terminated = textTag("Printer=1");
    terminated.push_back(0); // saved with the NUL every text tag ends with
    EXPECT_EQ(rawTag(readFile(copy), iccSig("pQOR")), terminated);
}

} // namespace
