// Transforms through the forwarding functions, checked against Little CMS's own
// transicc on Debian's ghostscript CMYK profile; pixel formats, null profiles, the
// prepared slots, the profile chain and the colour-world failures.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Profiling/commonCMS.h"
#include "Profiling/iccByteOrder.h"
#include "Profiling/lcms.h"
#include "Profiling/lcmsTransforms.h"
#include "Profiling/nullProfiles.h"
#include "foundation/HandyServices.h"
#include "lcmsTestProfiles.h"
#include "support/testSupport.h"

namespace {

using namespace lcms_test;
using lumivane_test::TempDir;

// Converts fixed test colours through the global transform slots, colour worlds and profile
// chains, and compares the results with the transicc program or with Little CMS called directly.
// Colours travel as 16-bit CMColor words, while transicc takes and gives plain numbers, so helpers
// build both forms from the same tables in the same order and rows can be compared by index. The
// slots and null profiles are global state: the fixture points them at a temporary folder and
// empties them after each test. The value 1 is the relative colorimetric intent, matching the -t1
// given to transicc.
constexpr int kRelative = 1;

// CMYK test colours in percent.
const double kCMYK[][4] = {
    {0, 0, 0, 0},     {100, 0, 0, 0},  {0, 100, 0, 0},       {0, 0, 100, 0}, {0, 0, 0, 100},
    {20, 40, 60, 10}, {75, 5, 35, 50}, {100, 100, 100, 100}, {3, 97, 51, 0},
};

// Runs transicc on rows of numbers and returns its rows.
std::vector<std::vector<double>> transicc(const std::vector<std::string>& flags, const std::string& rows)
{
    // The rows become printf's format string inside single quotes, so they may hold neither a
    // quote nor a percent sign. Their line ends arrive as a backslash and an n, which printf turns
    // into real newlines.
    std::string command = "printf '" + rows + "' | transicc";
    for (const std::string& f : flags)
        command += " '" + f + "'";
    const auto result = lumivane_test::runProcess({"/bin/sh", "-c", command});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    std::vector<std::vector<double>> out;
    std::istringstream lines(result.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<double> row;
        double v;
        // Reading stops at the first field that is not a number. A line that starts with text, or
        // an empty one, gives no values and is dropped, so the row count stays equal to the colour
        // count.
        while (fields >> v)
            row.push_back(v);
        if (!row.empty())
            out.push_back(row);
    }
    return out;
}

std::string cmykRows()
{
    // Rows follow the order of kCMYK, as cmykColors does, so index i means the same colour in
    // both.
    std::string rows;
    for (const auto& c : kCMYK)
        rows += std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + " " +
                std::to_string(c[3]) + "\\n";
    return rows;
}

std::vector<CMColor> cmykColors()
{
    std::vector<CMColor> colors;
    for (const auto& c : kCMYK) {
        CMColor col{};
        // 0 to 100 percent is spread over 0 to 65535, so 20 % becomes 13107.
        for (int i = 0; i < 4; ++i)
            col.w[i] = static_cast<uint16_t>(std::lround(c[i] / 100.0 * 65535.0));
        colors.push_back(col);
    }
    return colors;
}

// Lab in the version-2 16-bit encoding.
void labFromV2(const CMColor& c, double lab[3])
{
    // In this encoding L = 100 is 65280 (0xFF00), not 65535. The a and b words count 1/256 steps
    // from -128, so 32768 is neutral.
    lab[0] = c.w[0] * 100.0 / 65280.0;
    lab[1] = c.w[1] / 256.0 - 128.0;
    lab[2] = c.w[2] / 256.0 - 128.0;
}

// The inverse of labFromV2: L = 50 gives 32640 and a = 20 gives 148 * 256 = 37888. An a or b of
// 128 would need 65536 and no longer fit the word, so inputs must stay below that.
CMColor labToV2(double L, double a, double b)
{
    CMColor c{};
    c.w[0] = static_cast<uint16_t>(std::lround(L * 65280.0 / 100.0));
    c.w[1] = static_cast<uint16_t>(std::lround((a + 128.0) * 256.0));
    c.w[2] = static_cast<uint16_t>(std::lround((b + 128.0) * 256.0));
    return c;
}

// Gives each test its own folder with an sRGB profile in it, and leaves the global slots empty for
// the next one.
class LcmsTransforms : public ::testing::Test {
protected:
    void SetUp() override
    {
        srgbPath = dir.str() + "/sRGB.icc";
        writeFile(srgbPath, srgbProfile({}, "sRGB test"));
        // Null profiles are made on demand in this folder, so no test meets a file left by
        // another.
        commonSetNullProfileFolder(dir.str().c_str());
    }
    void TearDown() override
    {
        // The slots outlive the fixture object. Without this, EmptySlotsAndColourWorldFailures
        // could find a transform prepared by an earlier test. It also runs before the TempDir
        // member is destroyed, so the held profiles are released while their folder still exists.
        commonDeInitDevice2Lab();
        commonDeInitDevice2Device();
        commonDeInitLab2System();
        commonDeInitXYZ2System();
        gCMS.lcms_DeInitSystem2Lab();
        commonCleanupNullProfiles();
    }
    TempDir dir;
    std::string srgbPath;
};

TEST_F(LcmsTransforms, DeviceToLabMatchesTransicc)
{
    uint32_t space = 0;
    ASSERT_EQ(commonInitDevice2Lab(cmykProfilePath().c_str(), &space, "", kRelative), 0);
    EXPECT_EQ(space, iccSig("CMYK"));
    // The output vector must be sized beforehand, because the call receives bare pointers and a
    // count.
    std::vector<CMColor> colors = cmykColors(), lab(colors.size());
    ASSERT_EQ(commonDevice2Lab(colors.data(), lab.data(), static_cast<uint32_t>(colors.size())), 0);

    // The *Lab2 output is transicc's built-in version-2 Lab profile, and -n reduces its output to
    // the bare numbers that the parser expects.
    const auto ref = transicc({"-i" + cmykProfilePath(), "-o*Lab2", "-t1", "-n"}, cmykRows());
    ASSERT_EQ(ref.size(), colors.size());
    for (size_t i = 0; i < colors.size(); ++i) {
        double ours[3];
        labFromV2(lab[i], ours);
        // Plain Euclidean distance in Lab, so an error shared among the three channels counts once
        // as a whole.
        const double dE = std::sqrt(std::pow(ours[0] - ref[i][0], 2) + std::pow(ours[1] - ref[i][1], 2) +
                                    std::pow(ours[2] - ref[i][2], 2));
        EXPECT_LT(dE, 0.5) << "colour " << i << ": " << ours[0] << " " << ours[1] << " " << ours[2] << " vs "
                           << ref[i][0] << " " << ref[i][1] << " " << ref[i][2];
    }
}

TEST_F(LcmsTransforms, DeviceToDeviceAndColourWorldsMatchTransicc)
{
    // One set of reference rows serves both routes: the prepared slot here and the colour world
    // further down.
    const auto ref = transicc({"-i" + cmykProfilePath(), "-o" + srgbPath, "-t1", "-n", "-s"}, cmykRows());
    const std::vector<CMColor> colors = cmykColors();
    ASSERT_EQ(ref.size(), colors.size());

    uint32_t space = 0;
    ASSERT_EQ(commonInitDevice2Device(cmykProfilePath().c_str(), srgbPath.c_str(), &space, kRelative), 0);
    std::vector<CMColor> rgb(colors.size());
    ASSERT_EQ(commonDevice2Device(colors.data(), rgb.data(), static_cast<uint32_t>(colors.size())), 0);

    // The same through a colour world made from open profiles, converted in place.
    CMProfileRef cmyk = nullptr, srgb = nullptr;
    ASSERT_EQ(commonOpenProfilePath(cmykProfilePath().c_str(), &cmyk), 0);
    ASSERT_EQ(commonOpenProfilePath(srgbPath.c_str(), &srgb), 0);
    icHeader h{};
    commonCMGetProfileHeader(cmyk, &h);
    // The concat call below receives no intent argument, so the intent is placed in the source
    // profile's header. Both routes have to use the same intent for the exact comparison at the
    // end to hold.
    h.renderingIntent = kRelative;
    commonCMSetProfileHeader(cmyk, &h);
    const NCMConcatProfilePair set(cmyk, srgb);
    CMWorldRef world = nullptr;
    ASSERT_EQ(commonNCWConcatColorWorld(&world, &set.head, nullptr, nullptr), 0);
    ASSERT_NE(world, nullptr);
    // The world overwrites its input, so it gets a copy and the source colours stay intact.
    std::vector<CMColor> inPlace = colors;
    // Profiles may go before the world does.
    commonCMCloseProfile(cmyk);
    commonCMCloseProfile(srgb);
    ASSERT_EQ(commonCWMatchColors(world, inPlace.data(), static_cast<uint32_t>(inPlace.size())), 0);
    commonCWDisposeColorWorld(world);

    // transicc computes in floating point; the layer's 16-bit transforms go through
    // Little CMS's precalculated tables, which differ by up to about one step of 255.
    for (size_t i = 0; i < colors.size(); ++i)
        for (int c = 0; c < 3; ++c) {
            // Dividing by 257 takes 65535 to 255, the scale of transicc's RGB output.
            EXPECT_NEAR(rgb[i].w[c] / 257.0, ref[i][c], 1.5) << "colour " << i << " channel " << c;
            // The two routes must agree to the last bit. The tolerance above covers only the
            // distance to the floating-point reference.
            EXPECT_EQ(inPlace[i].w[c], rgb[i].w[c]) << "colour " << i << " channel " << c;
        }
}

TEST_F(LcmsTransforms, LabToDestinationMatchesTransicc)
{
    // One loop writes each colour both as text for transicc and as encoded words, which keeps the
    // two lists in step.
    const double labs[][3] = {{50, 20, -30}, {90, -5, 10}, {20, 0, 0}, {70, 40, 60}};
    std::string rows;
    std::vector<CMColor> in;
    for (const auto& l : labs) {
        rows += std::to_string(l[0]) + " " + std::to_string(l[1]) + " " + std::to_string(l[2]) + "\\n";
        in.push_back(labToV2(l[0], l[1], l[2]));
    }
    const auto ref = transicc({"-i*Lab2", "-o" + cmykProfilePath(), "-t1", "-n"}, rows);
    ASSERT_EQ(ref.size(), in.size());
    uint32_t space = 0;
    ASSERT_EQ(commonInitLab2Dest(cmykProfilePath().c_str(), &space, "", kRelative), 0);
    EXPECT_EQ(space, iccSig("CMYK"));
    std::vector<CMColor> out(in.size());
    ASSERT_EQ(commonLab2Dest(in.data(), out.data(), static_cast<uint32_t>(in.size())), 0);
    // Ink amounts in percent. Little CMS's own 16-bit precalculated transform of this
    // profile departs from transicc's floating-point result by up to 1.5 % near the
    // gamut edge (the same with Little CMS called directly), hence the tolerance.
    for (size_t i = 0; i < in.size(); ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(out[i].w[c] / 655.35, ref[i][c], 2.0) << "colour " << i << " channel " << c;
}

TEST_F(LcmsTransforms, PixelFormats)
{
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    struct Case {
        const char* what;
        // Null means that the case opens the CMYK file instead of wrapping a profile made here.
        cmsHPROFILE made;
        // Three-component colours and gray are expected as three 16-bit channels plus one extra,
        // which fills the four words of a CMColor. CMYK uses all four words as channels. The six-
        // and seven-colour cases expect one byte per channel and no colour-space bits.
        uint32_t format;
    } cases[] = {
        {"CMYK", nullptr, COLORSPACE_SH(PT_CMYK) | CHANNELS_SH(4) | BYTES_SH(2)},
        {"RGB", cmsCreate_sRGBProfile(), COLORSPACE_SH(PT_RGB) | EXTRA_SH(1) | CHANNELS_SH(3) | BYTES_SH(2)},
        {"GRAY", cmsCreateGrayProfile(cmsD50_xyY(), gamma),
         COLORSPACE_SH(PT_GRAY) | EXTRA_SH(1) | CHANNELS_SH(3) | BYTES_SH(2)},
        {"Lab", cmsCreateLab2Profile(nullptr), COLORSPACE_SH(PT_LabV2) | EXTRA_SH(1) | CHANNELS_SH(3) | BYTES_SH(2)},
        {"XYZ", cmsCreateXYZProfile(), COLORSPACE_SH(PT_XYZ) | EXTRA_SH(1) | CHANNELS_SH(3) | BYTES_SH(2)},
        {"MCH6", cmsCreateProfilePlaceholder(nullptr), CHANNELS_SH(6) | BYTES_SH(1)},
        {"7CLR", cmsCreateProfilePlaceholder(nullptr), CHANNELS_SH(7) | BYTES_SH(1)},
    };
    // A placeholder profile has no colour space of its own. The indices 5 and 6 are tied to the
    // order of the array above, so a case inserted before them must shift these two lines as well.
    cmsSetColorSpace(cases[5].made, cmsSigMCH6Data);
    cmsSetColorSpace(cases[6].made, cmsSig7colorData);
    for (const Case& c : cases) {
        void* p = c.made ? gCMS.lcms_WrapProfile(c.made) : gCMS.lcms_OpenProfileFromFile(cmykProfilePath().c_str());
        ASSERT_NE(p, nullptr) << c.what;
        EXPECT_EQ(getFormat(p), c.format) << c.what;
        // This releases the layer's handle only. The Little CMS handle made by the test is closed
        // separately after it.
        gCMS.lcms_CloseProfile(p);
        if (c.made)
            cmsCloseProfile(c.made);
    }
    cmsFreeToneCurve(gamma);
}

TEST_F(LcmsTransforms, LabPassesThroughTheNullProfileUnchanged)
{
    // Makes the Lab null profile file and fills gCS_NullProfile, which the chain below takes as
    // its first link.
    ASSERT_EQ(commonPrepareNullProfile(""), 0);
    char path[1024];
    commonGetNullProfilePath(path);
    EXPECT_EQ(std::filesystem::file_size(path), kNullProfileSize);
    cmsHPROFILE lab2 = cmsCreateLab2Profile(nullptr);
    void* reference = gCMS.lcms_WrapProfile(lab2);
    // The wrapped profile goes on being used after its source handle is closed, so the wrapper
    // must not depend on that handle.
    cmsCloseProfile(lab2);
    void* chain[2] = {gCS_NullProfile, reference};
    cmsHTRANSFORM t = nullptr;
    ASSERT_EQ(gCMS.lcms_Link(chain, 2, &t, kRelative), 0);
    // The link is used after its reference profile is gone, so the transform has to stand on its
    // own.
    gCMS.lcms_CloseProfile(reference);
    std::vector<CMColor> in = {labToV2(0, 0, 0), labToV2(100, 0, 0), labToV2(50, 20, -30), labToV2(75, -60, 90)};
    std::vector<CMColor> out(in.size());
    gCMS.lcms_MatchColors(in.data(), out.data(), static_cast<uint32_t>(in.size()), t);
    gCMS.lcms_DisposeLink(t);
    // Within 0.05 % of each channel's range, as the null profile's own table allows.
    for (size_t i = 0; i < in.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(out[i].w[c], in[i].w[c], 33) << i << " " << c;
}

TEST_F(LcmsTransforms, NullProfileFilesAreMadeAgainWhenIncomplete)
{
    char lab[1024], xyz[1024];
    commonGetNullProfilePath(lab);
    gCMS.lcms_GetNullXYZProfilePath(xyz);
    EXPECT_EQ(std::string(lab), dir.str() + "/Generic Lab Profile.icc");
    EXPECT_EQ(std::string(xyz), dir.str() + "/Generic XYZ Profile.icc");
    // The folder with and without its final "/" gives the same path.
    commonSetNullProfileFolder((dir.str() + "/").c_str());
    // A separate buffer, so that the path in lab remains as the value to compare with.
    char again[1024];
    commonGetNullProfilePath(again);
    EXPECT_STREQ(again, lab);
    // A null folder leaves the earlier setting in place, whereas an empty string goes back to the
    // default folder.
    commonSetNullProfileFolder(nullptr);
    commonGetNullProfilePath(again);
    EXPECT_STREQ(again, lab);

    // A file cut short by an earlier failed write is replaced, not opened.
    Bytes cut(5000, 0);
    // 5000 zero bytes stand at the right path but hold no profile header, so a check for mere
    // existence would accept them.
    writeFile(lab, cut);
    ASSERT_EQ(gCMS.lcms_PrepareNullProfile(), 0);
    EXPECT_EQ(std::filesystem::file_size(lab), kNullProfileSize);
    EXPECT_TRUE(ICC_NullProfileIsComplete(lab));
    ASSERT_EQ(gCMS.lcms_PrepareNullXYZProfile(), 0);
    EXPECT_TRUE(ICC_NullProfileIsComplete(xyz));
    ASSERT_NE(gCS_NullProfile, nullptr);
    ASSERT_NE(gCS_NullXYZProfile, nullptr);
    // Best quality was put into the held profile's header.
    icHeader h{};
    gCMS.lcms_GetProfileHeader(gCS_NullProfile, h);
    // The mask picks bits 16 and 17 of the flags, and 0x00020000 is the value 2 in that two-bit
    // field.
    EXPECT_EQ(h.flags & 0x00030000u, 0x00020000u);
    // Drops the held profiles, so that the failing calls below start without one.
    EXPECT_EQ(commonCleanupNullProfiles(), 0);
    EXPECT_EQ(gCS_NullProfile, nullptr);

    // A folder that cannot hold the file: the failure is reported.
    commonSetNullProfileFolder((dir.str() + "/missing/folder").c_str());
    // Not even the parent folder exists, so the file cannot be created. Making and preparing must
    // both return an error.
    EXPECT_NE(gCMS.lcms_MakeNullProfile(), 0);
    EXPECT_NE(gCMS.lcms_PrepareNullProfile(), 0);
}

TEST_F(LcmsTransforms, NullProfilesDefaultToThePerUserDataNeverTheWorkingFolder)
{
    // A working folder that may not be written (root could, so nothing written there
    // is checked as well) and a per-user data folder that does not exist yet.
    const std::string data = dir.str() + "/data";
    const std::string work = dir.str() + "/work";
    ASSERT_TRUE(std::filesystem::create_directory(work));
    chmod(work.c_str(), 0555);
    const char* oldData = std::getenv("XDG_DATA_HOME");
    // The text is copied because a later setenv may invalidate the pointer from getenv. The
    // pointer itself serves afterwards only to tell whether the variable was set.
    const std::string savedData = oldData ? oldData : "";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    const std::filesystem::path savedCwd = std::filesystem::current_path();
    // A path built relative to the working folder would now lead into the watched folder and show
    // up there.
    ASSERT_EQ(chdir(work.c_str()), 0);
    commonSetNullProfileFolder(""); // back to the default, as at start-up

    char lab[1024], xyz[1024];
    commonGetNullProfilePath(lab);
    gCMS.lcms_GetNullXYZProfilePath(xyz);
    const std::string folder = data + "/lumivane/Null Profiles/";
    EXPECT_EQ(std::string(lab), folder + "Generic Lab Profile.icc");
    EXPECT_EQ(std::string(xyz), folder + "Generic XYZ Profile.icc");
    // The first use of the Lab and XYZ worlds makes the folder and both profiles.
    uint32_t space = 0;
    // Initialising the device-to-Lab slot prepares the Lab null profile by itself, which is why no
    // explicit call precedes the check of that file. The XYZ one is asked for directly.
    EXPECT_EQ(commonInitDevice2Lab(cmykProfilePath().c_str(), &space, "", kRelative), 0);
    EXPECT_EQ(gCMS.lcms_PrepareNullXYZProfile(), 0);
    EXPECT_TRUE(ICC_NullProfileIsComplete(lab));
    EXPECT_TRUE(ICC_NullProfileIsComplete(xyz));
    EXPECT_TRUE(std::filesystem::is_empty(work));

    // The working folder and the environment belong to the whole process, so both are put back for
    // later tests. A variable that was unset before is removed again, not left as an empty string.
    ASSERT_EQ(chdir(savedCwd.c_str()), 0);
    if (oldData)
        setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    else
        lumivane_test::unsetFolders({"XDG_DATA_HOME"});
    chmod(work.c_str(), 0755);
}

TEST_F(LcmsTransforms, EmptySlotsAndColourWorldFailures)
{
    // The nines mark the output as untouched: a conversion through an empty slot must return 1 and
    // write nothing.
    CMColor in{{1, 2, 3, 4}}, out{{9, 9, 9, 9}};
    EXPECT_EQ(commonDevice2Lab(&in, &out, 1), 1);
    EXPECT_EQ(commonDevice2Device(&in, &out, 1), 1);
    EXPECT_EQ(commonLab2System(&in, &out, 1), 1);
    EXPECT_EQ(commonSystem2Lab(&in, &out, 1), 1);
    EXPECT_EQ(commonDevice2Device2Lab(&in, &out, 1), 1);
    EXPECT_EQ(out.w[0], 9);

    EXPECT_EQ(commonInitDevice2Lab((dir.str() + "/none.icc").c_str(), nullptr, "", 0), 1);
    // A failed initialisation has to leave the slot empty, not half prepared.
    EXPECT_EQ(gCS_Device2LabCW, nullptr);
    EXPECT_EQ(commonInitDevice2Device(srgbPath.c_str(), (dir.str() + "/none.icc").c_str(), nullptr, 0), 1);

    EXPECT_EQ(commonCWMatchColors(nullptr, &in, 1), cmInvalidColorWorld);

    CMProfileRef srgb = nullptr;
    ASSERT_EQ(commonOpenProfilePath(srgbPath.c_str(), &srgb), 0);
    NCMConcatProfilePair set;
    CMWorldRef world = nullptr;
    EXPECT_EQ(commonNCWConcatColorWorld(&world, &set.head, nullptr, nullptr), 0); // no profiles: nothing made
    EXPECT_EQ(world, nullptr);
    // The count now promises two profiles but only the first spec is filled in, which has to be an
    // error and not a one-profile world.
    set.head.profileCount = 2;
    set.head.profileSpecs[0].profile = srgb;
    EXPECT_EQ(commonNCWConcatColorWorld(&world, &set.head, nullptr, nullptr), cmCantConcatenateError);
    EXPECT_EQ(world, nullptr);
    commonCMCloseProfile(srgb);

    CMProfileLocation location{};
    location.locType = 1;
    // Starts as a non-null value that is never dereferenced, so the null check below proves that
    // the failed open cleared it.
    CMProfileRef p = reinterpret_cast<CMProfileRef>(1);
    EXPECT_EQ(commonCMOpenProfile(&p, &location), 1);
    EXPECT_EQ(p, nullptr);
}

TEST_F(LcmsTransforms, ThreeProfileChainIsASoftProof)
{
    lcms_cw chain;
    chain.begin(3);
    ASSERT_EQ(chain.addProfile(srgbPath.c_str(), kRelative), 0);
    ASSERT_EQ(chain.addProfile(cmykProfilePath().c_str(), kRelative), 0);
    ASSERT_EQ(chain.addProfile(srgbPath.c_str(), kRelative), 0);
    // A file that cannot be opened is refused without spoiling the three profiles already added,
    // since end() still succeeds.
    EXPECT_EQ(chain.addProfile((dir.str() + "/none.icc").c_str(), 0), -1);
    ASSERT_EQ(chain.end(), 0);

    cmsHPROFILE srgb = cmsOpenProfileFromFile(srgbPath.c_str(), "r");
    cmsHPROFILE cmyk = cmsOpenProfileFromFile(cmykProfilePath().c_str(), "r");
    // The chain's middle profile goes into the proofing argument, after source and destination.
    // TYPE_RGBA_16 reads four words per pixel, the size of a CMColor.
    cmsHTRANSFORM direct = cmsCreateProofingTransform(srgb, TYPE_RGBA_16, srgb, TYPE_RGBA_16, cmyk, kRelative,
                                                      kRelative, cmsFLAGS_SOFTPROOFING);
    ASSERT_NE(direct, nullptr);
    std::vector<CMColor> colors = {{{0, 0, 65535, 0}}, {{65535, 0, 0, 0}}, {{20000, 40000, 60000, 0}}};
    std::vector<CMColor> expected(colors.size());
    // The expected values are computed first because matchColors converts the same array in place.
    cmsDoTransform(direct, colors.data(), expected.data(), static_cast<uint32_t>(colors.size()));
    ASSERT_EQ(chain.matchColors(colors.data(), static_cast<uint32_t>(colors.size())), 0);
    for (size_t i = 0; i < colors.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(colors[i].w[c], expected[i].w[c]) << i << " " << c;
    // Pure blue is out of the press gamut: the proof must have moved it.
    EXPECT_GT(colors[0].w[0] + colors[0].w[1], 1000);
    cmsDeleteTransform(direct);
    cmsCloseProfile(srgb);
    cmsCloseProfile(cmyk);

    // Clearing drops the profiles, so the chain can be neither built nor used until it is filled
    // again.
    chain.clear();
    EXPECT_EQ(chain.end(), -1);
    EXPECT_EQ(chain.matchColors(colors.data(), 1), -1);
}

TEST_F(LcmsTransforms, SystemTransformsUseTheDisplayProfile)
{
    gCMS.mIgnoreSystemProfile = true;
    // With the system profile ignored, index 0 of the display paths names the profile that the Lab
    // and XYZ transforms end in.
    gCMS.mDisplayProfilePath[0] = srgbPath;
    EXPECT_EQ(commonPrepare_Lab2System(), 0);
    EXPECT_EQ(commonPrepare_XYZ2System(), 0);
    EXPECT_NE(gCS_XYZ2SystemCW, nullptr);
    CMColor white = labToV2(100, 0, 0), rgb{};
    ASSERT_EQ(commonLab2System(&white, &rgb, 1), 0);
    // Lab white has to come out close to full drive: 65000 of 65535 is about 99.2 %.
    for (int c = 0; c < 3; ++c)
        EXPECT_GT(rgb.w[c], 65000) << c;

    void* system = gCMS.lcms_OpenProfileFromFile(srgbPath.c_str());
    // This slot is filled from an already opened profile, not from a path, and the test closes
    // that profile itself.
    ASSERT_EQ(commonInitSystem2Lab(system), 0);
    CMColor red{{65535, 0, 0, 0}}, lab{};
    ASSERT_EQ(commonSystem2Lab(&red, &lab, 1), 0);
    double l[3];
    labFromV2(lab, l);
    EXPECT_NEAR(l[0], 54.3, 1.0); // sRGB red, D50
    EXPECT_NEAR(l[1], 80.8, 1.5);
    gCMS.lcms_CloseProfile(system);
    EXPECT_EQ(commonInitSystem2Lab(nullptr), 0); // nothing to do

    // gCMS is global and TearDown does not reset these two settings, so the test puts them back
    // itself.
    gCMS.mIgnoreSystemProfile = false;
    gCMS.mDisplayProfilePath[0].clear();
}

} // namespace
