// The null profiles byte for byte, opened by Little CMS, and written atomically.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "Profiling/iccByteOrder.h"
#include "Profiling/nullProfiles.h"
#include "Profiling/iccTestSupport.h"
#include "support/testSupport.h"

namespace {

using lumivane_test::TempDir;
using Bytes = std::vector<uint8_t>;

// White point on a scale where Y is 100. The builder stores it divided by 100 as 16.16 fixed
// point, so 96.42 becomes 0.9642 * 65536 = 63190, the 0xF6D6 that checkLayout expects.
const XYZCol kD50{96.42f, 100.0f, 82.49f};
const char* const kLabName = "Generic Lab Profile.icc";
const char* const kCopyright = "Copyright test maker";

using lumivane_test::march5;

// The time passed in is fixed, so the date in the header can be compared byte for byte. A failed
// build is recorded but does not stop the test; the caller then gets whatever b holds.
Bytes build(NullProfileKind kind, const char* name = kLabName)
{
    Bytes b;
    EXPECT_EQ(ICC_BuildNullProfile(kind, name, kD50, kCopyright, march5(), b), 0);
    return b;
}

// Reads two digits per byte. Spaces may stand between bytes but not inside a pair, and a single
// digit left at the end is dropped: "07EA 0003" gives 07 EA 00 03.
Bytes hex(const char* text)
{
    Bytes out;
    for (const char* p = text; p[0] && p[1];) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        out.push_back(uint8_t(std::stoi(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return out;
}

// Does no range check: at + n must not exceed b.size().
Bytes slice(const Bytes& b, size_t at, size_t n) { return Bytes(b.begin() + long(at), b.begin() + long(at + n)); }

// Checks that a region holds what the layout says and marks it as checked.
struct LayoutCheck {
    explicit LayoutCheck(const Bytes& b) : bytes(b), seen(b.size(), false) {}
    void expect(size_t at, const Bytes& want, const char* what)
    {
        EXPECT_EQ(slice(bytes, at, want.size()), want) << what;
        // The region is marked even after a mismatch, so a wrong field is reported here and not
        // again as a stray non-zero byte.
        for (size_t i = 0; i < want.size(); ++i)
            seen[at + i] = true;
    }
    void expectText(size_t at, const std::string& text, const char* what)
    {
        expect(at, Bytes(text.begin(), text.end()), what);
    }
    size_t nonZeroUnchecked() const
    {
        size_t n = 0;
        for (size_t i = 0; i < bytes.size(); ++i)
            n += !seen[i] && bytes[i] != 0;
        return n;
    }
    // Held by reference: the buffer must outlive the check and keep its size, because seen has one
    // flag per byte.
    const Bytes& bytes;
    std::vector<bool> seen;
};

// The table is a 52-byte header, three input ramps of 4096 words, a grid of 2 x 2 x 2 nodes with
// three words per node, and three output ramps: 52 + 24576 + 48 + 24576 = 49252 bytes, the 0xC064
// of the tag table.
void checkLut(LayoutCheck& c, size_t at, uint16_t gridMax, const char* which)
{
    c.expect(at,
             hex("6D667432 00000000 03 03 02 00"
                 "00010000 00000000 00000000 00000000 00010000 00000000 00000000 00000000 00010000"
                 "1000 1000"),
             which);
    Bytes ramp;
    for (int e = 0; e < 4096; ++e) {
        // Words are stored with the high byte first; the cast below keeps the low byte. Entry 4095
        // is 16 * 4095 = 65520, or FF F0.
        ramp.push_back(uint8_t((16 * e) >> 8));
        ramp.push_back(uint8_t(16 * e));
    }
    EXPECT_EQ(ramp[2 * 4095], 0xFF);
    EXPECT_EQ(ramp[2 * 4095 + 1], 0xF0) << "the ramp ends at 65520";
    size_t p = at + 52;
    for (int i = 0; i < 3; ++i, p += ramp.size())
        c.expect(p, ramp, which);
    // A node holds its own coordinates, 0 or gridMax per channel, with the first channel varying
    // slowest. With 0xFFFF the grid is an identity, with 0x7FFF it halves the values.
    Bytes grid;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k)
                for (int v : {i, j, k}) {
                    grid.push_back(uint8_t((v * gridMax) >> 8));
                    grid.push_back(uint8_t(v * gridMax));
                }
    c.expect(p, grid, which);
    p += grid.size();
    for (int i = 0; i < 3; ++i, p += ramp.size())
        c.expect(p, ramp, which);
    EXPECT_EQ(p, at + 49252);
}

// The offsets are fixed. A2B0 starts at 760 and ends at 760 + 49252 = 50012, where B2A0 starts;
// that one ends at 99264 = 0x183C0, the size stored in the header.
void checkLayout(const Bytes& b, const char* space, uint16_t gridMax)
{
    // Has to stop here on a wrong size, since the slices below would run past the end of a shorter
    // buffer.
    ASSERT_EQ(b.size(), 99264u);
    LayoutCheck c(b);
    c.expect(0, hex("000183C0"), "size");
    c.expectText(4, "appl", "CMM");
    c.expect(8, hex("02000000"), "version");
    c.expectText(12, std::string("spac") + space + space, "class and spaces");
    c.expect(24, hex("07EA 0003 0005 0009 0007 0002"), "date");
    c.expectText(36, "acspAPPL", "magic and platform");
    c.expectText(48, "QORE", "manufacturer");
    c.expect(68, hex("0000F6D6 00010000 0000D32D"), "illuminant");
    // A count, then five entries of signature, offset and size. For example, cprt sits at 0x194 =
    // 404 and takes 0x58 = 88 bytes, so desc follows at 492 = 0x1EC.
    c.expect(128,
             hex("00000005"
                 "64657363 000001EC 00000104"
                 "41324230 000002F8 0000C064"
                 "42324130 0000C35C 0000C064"
                 "77747074 00000180 00000014"
                 "63707274 00000194 00000058"),
             "tag table");
    c.expect(384, hex("58595A20 00000000 0000F6D6 00010000 0000D32D"), "wtpt");
    // The length 8 is given because a plain C string would end at its first NUL and lose the four
    // zero bytes after the type.
    c.expectText(404, std::string("text\0\0\0\0", 8) + kCopyright + '\0', "cprt");

    const std::string name = kLabName;
    c.expectText(492, std::string("desc\0\0\0\0", 8), "desc type");
    c.expect(500, hex("00000020"), "ASCII count");
    c.expectText(504, name + std::string(32 - name.size(), '\0'), "ASCII name");
    c.expectText(536, "Unic", "Unicode language");
    c.expect(540, hex("00000020"), "Unicode count");
    // Two bytes per character, high byte first: character i goes to byte 2 * i + 1 and the byte
    // before it stays 0.
    Bytes unicode(64, 0);
    for (size_t i = 0; i < name.size(); ++i)
        unicode[2 * i + 1] = uint8_t(name[i]);
    c.expect(544, unicode, "Unicode name");
    c.expect(608, hex("0000 20"), "ScriptCode code and count");
    c.expectText(611, name + std::string(67 - name.size(), '\0'), "ScriptCode name");

    checkLut(c, 760, gridMax, "A2B0");
    checkLut(c, 50012, gridMax, "B2A0");
    // Stays last: a region that is not yet marked would be counted as stray bytes.
    EXPECT_EQ(c.nonZeroUnchecked(), 0u) << "every byte the layout does not list is zero";
}

TEST(NullProfiles, LabProfileByteForByte) { checkLayout(build(NullProfileKind::Lab), "Lab ", 0xFFFF); }

TEST(NullProfiles, XYZProfileByteForByte) { checkLayout(build(NullProfileKind::XYZ), "XYZ ", 0x7FFF); }

// The name field has 32 bytes, so 40 characters are cut to 31 and a NUL. The cprt tag has 88 - 8 =
// 80 bytes for its text, so 100 characters are cut to 79 and a NUL.
TEST(NullProfiles, LongNamesAndCopyrightsKeepTheirFields)
{
    const std::string name(40, 'N');
    const std::string copyright(100, 'C');
    Bytes b;
    ASSERT_EQ(ICC_BuildNullProfile(NullProfileKind::Lab, name.c_str(), kD50, copyright.c_str(), march5(), b), 0);
    ASSERT_EQ(b.size(), 99264u);
    Bytes kept(name.begin(), name.begin() + 31);
    kept.push_back(0);
    EXPECT_EQ(slice(b, 504, 32), kept);
    EXPECT_EQ(b[535], 0) << "the ASCII name keeps its NUL";
    // Low byte of the 32nd and last Unicode character: 544 + 2 * 31 + 1 = 607.
    EXPECT_EQ(b[543 + 64], 0);
    EXPECT_EQ(b[404 + 8 + 79], 0) << "the copyright keeps its NUL inside cprt";
    EXPECT_EQ(b[404 + 8 + 78], 'C');
    EXPECT_EQ(slice(b, 492, 4), hex("64657363")) << "desc follows cprt untouched";
}

TEST(NullProfiles, WhitePointIsScaledToOne)
{
    Bytes b;
    ASSERT_EQ(
        ICC_BuildNullProfile(NullProfileKind::Lab, kLabName, XYZCol{95.05f, 100.0f, 108.9f}, kCopyright, march5(), b),
        0);
    // The values follow the 8-byte type header of wtpt at 384, so X is at 392 and Z at 400.
    EXPECT_EQ(iccGet32(b.data() + 392), uint32_t(Float_to_Fixed(0.9505)));
    EXPECT_EQ(iccGet32(b.data() + 400), uint32_t(Float_to_Fixed(1.089)));
}

cmsHPROFILE open(const Bytes& b) { return cmsOpenProfileFromMem(b.data(), cmsUInt32Number(b.size())); }

TEST(NullProfiles, LittleCMSPassesLabThroughUnchanged)
{
    Bytes b = build(NullProfileKind::Lab);
    cmsHPROFILE nullLab = open(b);
    ASSERT_NE(nullLab, nullptr);
    EXPECT_EQ(cmsGetDeviceClass(nullLab), cmsSigColorSpaceClass); // "spac", as the stored files have it
    EXPECT_EQ(cmsGetColorSpace(nullLab), cmsSigLabData);
    EXPECT_EQ(cmsGetPCS(nullLab), cmsSigLabData);
    cmsHPROFILE lab = cmsCreateLab2Profile(nullptr);
    // cmsFLAGS_NOOPTIMIZE keeps Little CMS from replacing the stages with a shortcut, so the
    // samples go through the stored ramps and grid.
    cmsHTRANSFORM xf =
        cmsCreateTransform(nullLab, TYPE_Lab_DBL, lab, TYPE_Lab_DBL, INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(xf, nullptr);
    // 0.05 % of each channel's 16-bit range: 0.05 in L, about 0.13 in a and b.
    const cmsCIELab samples[] = {{100, 0, 0}, {0, 0, 0}, {50, 20, -30}, {75, -100, 90}};
    for (const cmsCIELab& in : samples) {
        cmsCIELab out;
        cmsDoTransform(xf, &in, &out, 1);
        EXPECT_NEAR(out.L, in.L, 0.05) << in.L << " " << in.a << " " << in.b;
        EXPECT_NEAR(out.a, in.a, 0.13);
        EXPECT_NEAR(out.b, in.b, 0.13);
    }
    cmsDeleteTransform(xf);
    cmsCloseProfile(lab);
    cmsCloseProfile(nullLab);
}

TEST(NullProfiles, LittleCMSReadsTheXYZScaling)
{
    Bytes b = build(NullProfileKind::XYZ);
    cmsHPROFILE p = open(b);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(cmsGetColorSpace(p), cmsSigXYZData);
    EXPECT_EQ(cmsGetPCS(p), cmsSigXYZData);
    for (cmsTagSignature sig : {cmsSigAToB0Tag, cmsSigBToA0Tag}) {
        // The pipeline stays owned by the profile: it is not freed here and must not be used after
        // cmsCloseProfile.
        auto* lut = static_cast<cmsPipeline*>(cmsReadTag(p, sig));
        ASSERT_NE(lut, nullptr);
        EXPECT_EQ(cmsPipelineInputChannels(lut), 3u);
        EXPECT_EQ(cmsPipelineOutputChannels(lut), 3u);
        const cmsUInt16Number full[3] = {0xFFFF, 0xFFFF, 0xFFFF}, half[3] = {0x8000, 0x8000, 0x8000};
        cmsUInt16Number out[3];
        // Full scale leaves the input ramp as 65520, the grid as about 32760 and the output ramp
        // as about 32752, which is 15 below 0x7FFF and so just within the tolerance of 16.
        cmsPipelineEval16(full, out, lut);
        for (cmsUInt16Number v : out)
            EXPECT_NEAR(v, 0x7FFF, 16); // the ramps end at 65520
        cmsPipelineEval16(half, out, lut);
        for (cmsUInt16Number v : out)
            EXPECT_NEAR(v, 0x4000, 16);
    }
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    cmsHTRANSFORM xf = cmsCreateTransform(p, TYPE_XYZ_16, xyz, TYPE_XYZ_16, INTENT_PERCEPTUAL, 0);
    EXPECT_NE(xf, nullptr);
    if (xf)
        cmsDeleteTransform(xf);
    cmsCloseProfile(xyz);
    cmsCloseProfile(p);
}

TEST(NullProfiles, WritersReplaceTheFileWhole)
{
    TempDir dir;
    const std::string lab = (dir.path() / "Generic Lab Profile.icc").string();
    const std::string xyz = (dir.path() / "Generic XYZ Profile.icc").string();
    EXPECT_FALSE(ICC_NullProfileIsComplete(lab.c_str()));

    // A file cut short by an earlier failed write is not taken as a null profile.
    dir.write("Generic Lab Profile.icc", std::string(4096, 'x'));
    EXPECT_FALSE(ICC_NullProfileIsComplete(lab.c_str()));

    ASSERT_EQ(ICC_Write_NullProfile(lab.c_str(), kLabName, kD50, kCopyright), 0);
    ASSERT_EQ(ICC_Write_NullXYZProfile(xyz.c_str(), "Generic XYZ Profile.icc", kD50, kCopyright), 0);
    EXPECT_TRUE(ICC_NullProfileIsComplete(lab.c_str()));
    EXPECT_TRUE(ICC_NullProfileIsComplete(xyz.c_str()));
    const std::string labBytes = lumivane_test::readFile(lab);
    // Bytes 16 to 23 of the header hold the colour space and the PCS, four characters for each.
    EXPECT_EQ(labBytes.substr(16, 8), "Lab Lab ");
    EXPECT_EQ(lumivane_test::readFile(xyz).substr(16, 8), "XYZ XYZ ");
    cmsHPROFILE opened = cmsOpenProfileFromFile(lab.c_str(), "r");
    EXPECT_NE(opened, nullptr);
    if (opened)
        cmsCloseProfile(opened);

    // Only the two profiles remain: no temporary files beside them.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 2);

    // A missing parent folder and a folder in place of the file both give 1; the last check shows
    // that the folder was not replaced.
    EXPECT_EQ(ICC_Write_NullProfile((dir.path() / "missing" / "x.icc").c_str(), kLabName, kD50, kCopyright), 1);
    EXPECT_EQ(ICC_Write_NullProfile(dir.str().c_str(), kLabName, kD50, kCopyright), 1) << "a folder as target";
    EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
}

// Runs in a child process: files may not grow past 1000 bytes, so the write fails
// half way; exits 0 when the writer reports that.
void writeWithSmallFileLimit(const std::string& path)
{
    // By default SIGXFSZ ends the process at the limit. Once it is ignored, the write fails with
    // an error that the writer can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{1000, 1000};
    // An ordinary process cannot raise a lowered hard limit again, so this must run only in a
    // child.
    setrlimit(RLIMIT_FSIZE, &lim);
    std::exit(ICC_Write_NullProfile(path.c_str(), "Other", kD50, "other") == 1 ? 0 : 2);
}

TEST(NullProfiles, AFailedWriteKeepsTheFormerFile)
{
    TempDir dir;
    const std::string lab = (dir.path() / "Generic Lab Profile.icc").string();
    ASSERT_EQ(ICC_Write_NullProfile(lab.c_str(), kLabName, kD50, kCopyright), 0);
    const std::string before = lumivane_test::readFile(lab);

    EXPECT_EXIT(writeWithSmallFileLimit(lab), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(lumivane_test::readFile(lab), before);
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1) << "the temporary file is removed";
}

} // namespace
