// Identity display profiles: target colorants, the profile's header and tags ("chad",
// "vcgt", "pQOR") as Little CMS reads them, its colour behaviour, and the start-up
// profile's name, folder and calibration targets text (no X display here).
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Profiling/calibratorNeighbours.h"
#include "Profiling/iccByteOrder.h"
#include "Profiling/lcms.h"
#include "Profiling/lcmsIdentity.h"
#include "Profiling/lcms_direct.h"
#include "Profiling/monitorProfileLayout.h"
#include "Profiling/xyz.h"
#include "foundation/HandyServices.h"
#include "lcmsTestProfiles.h"
#include "support/testSupport.h"

namespace {

using namespace lcms_test;
using lumivane_test::TempDir;
namespace fs = std::filesystem;

// Bradford D65 -> D50 as published (Lindbloom), row by row.
constexpr double kBradfordD65toD50[9] = {1.0478112,  0.0228866,  -0.0501270, 0.0295424, 0.9904844,
                                         -0.0170491, -0.0092345, 0.0150436,  0.7521316};

// Holds a Little CMS handle for one scope. `h` is null when the file cannot be opened, so the
// tests assert on it before reading tags. What cmsReadTag returns belongs to the profile and is
// valid only while this object lives.
struct Profile {
    cmsHPROFILE h = nullptr;
    explicit Profile(const std::string& path) : h(cmsOpenProfileFromFile(path.c_str(), "r")) {}
    ~Profile()
    {
        if (h)
            cmsCloseProfile(h);
    }
};

// Walks the tag table itself, because Little CMS looks tags up by signature and the tests compare
// their order in the file. A table that does not parse fails the test, and the signatures
// collected so far are still returned.
std::vector<uint32_t> tagOrder(const Bytes& profile)
{
    std::vector<ICCTagEntry> t;
    EXPECT_EQ(ICC_ReadTagTable(profile.data(), profile.size(), t), 0);
    std::vector<uint32_t> sigs;
    for (const ICCTagEntry& e : t)
        sigs.push_back(e.signature);
    return sigs;
}

// The tolerance grows with the expected value: about 1e-6 near zero, but 1.15e-4 for an X of 114,
// so one helper serves both colorants around 1 and whites scaled to cd/m².
void expectXYZ(const XYZCol& c, double X, double Y, double Z, const char* what)
{
    EXPECT_NEAR(c.X, X, 1e-6 * (1 + std::fabs(X))) << what;
    EXPECT_NEAR(c.Y, Y, 1e-6 * (1 + std::fabs(Y))) << what;
    EXPECT_NEAR(c.Z, Z, 1e-6 * (1 + std::fabs(Z))) << what;
}

// Gives the tests a folder of their own for the profiles they write, and resets the shared state
// they depend on.
class LcmsIdentity : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Nothing here may reach a display: the display tests own the X server.
        unsetenv("DISPLAY");
        // gCMS is global and outlives a test, so a flag left set by an earlier one would send the
        // profiles to another folder.
        gCMS.mIgnoreSystemProfile = false;
    }
    // Only builds the name below the temporary folder; nothing is created, which the failed-write
    // test relies on.
    std::string path(const std::string& name) const { return (dir.path() / name).string(); }
    TempDir dir;
};

TEST_F(LcmsIdentity, TargetColorantsByName)
{
    // One coordinate per colorant is enough to tell the sets apart, red X being 0.61, 0.436 or
    // 0.515. "Custom" and "Eizo" fall back to the Adobe RGB set here, and keepAdobe forces that
    // set even for a name that has its own.
    const struct {
        const char* name;
        bool keepAdobe;
        double rX, gY, bZ;
    } cases[] = {
        {"Adobe RGB", false, 0.61, 0.626, 0.745}, {"sRGB", false, 0.436, 0.717, 0.714},
        {"Rec. 709", false, 0.436, 0.717, 0.714}, {"DCI-P3", false, 0.515, 0.692, 0.784},
        {"Custom", false, 0.61, 0.626, 0.745},    {"Eizo", false, 0.61, 0.626, 0.745},
        {"sRGB", true, 0.61, 0.626, 0.745},       {"DCI-P3", true, 0.61, 0.626, 0.745},
    };
    const cmsCIExyY white{0.3127, 0.329, 120.0};
    for (const auto& c : cases) {
        XYZCol w{}, r{}, g{}, b{};
        gCMS.lcms_calculateProperTargets(white, c.name, w, r, g, b, c.keepAdobe);
        EXPECT_NEAR(r.X, c.rX, 1e-6) << c.name;
        EXPECT_NEAR(g.Y, c.gY, 1e-6) << c.name;
        EXPECT_NEAR(b.Z, c.bZ, 1e-6) << c.name;
        // The white is xyY turned into XYZ and keeps its luminance: X = 0.3127 / 0.329 × 120,
        // about 114.05, and Z about 130.69. It does not depend on the name or on keepAdobe.
        expectXYZ(w, 0.3127 / 0.329 * 120.0, 120.0, (1 - 0.3127 - 0.329) / 0.329 * 120.0, c.name);
    }
    expectXYZ(
        [] {
            // Red starts at 1, 2, 3 so that the expected Z of 0 proves the value was written and
            // not just left at its initial zero.
            XYZCol w{}, r{1, 2, 3}, g{}, b{};
            gCMS.lcms_calculateProperTargets(cmsCIExyY{0.3457, 0.3585, 1}, "DCI-P3", w, r, g, b, false);
            return r;
        }(),
        0.515, 0.241, 0, "DCI-P3 red");
    // For the panel's native primaries, and for an empty name, the colorants are input: whatever
    // the caller put in r, g and b must come back unchanged, while the white is still calculated.
    // The values 1 to 9 make an overwritten or swapped colorant visible.
    for (const char* native : {"Panel Native", ""}) {
        XYZCol w{}, r{1, 2, 3}, g{4, 5, 6}, b{7, 8, 9};
        gCMS.lcms_calculateProperTargets(cmsCIExyY{0.3457, 0.3585, 100}, native, w, r, g, b, false);
        expectXYZ(r, 1, 2, 3, native);
        expectXYZ(b, 7, 8, 9, native);
        EXPECT_NEAR(w.Y, 100.0, 1e-4);
    }
}

// Writes one profile per ICC version and checks it twice over: through Little CMS for the meaning
// of the tags, and through the raw bytes for layout, sizes and byte order.
TEST_F(LcmsIdentity, ProfileHeaderTagsAndTables)
{
    for (bool v4 : {false, true}) {
        const std::string file = path(v4 ? "Identity v4.icc" : "Identity v2.icc");
        const std::string text = "version = 1\nwhiteTargetx = 0.3127\nmaximumDeltaE = 0";
        // Eight zero bytes leave room for the tag header, and one more byte holds the NUL. The
        // call gets this pointer without a size, so the NUL is what marks the end of the text.
        std::vector<uint8_t> tag(8 + text.size() + 1, 0);
        std::memcpy(tag.data() + 8, text.c_str(), text.size());
        // Here 0 means success and 1 failure, whereas lcms_setStartupProfile returns 1 when it
        // succeeds.
        ASSERT_EQ(gCMS.lcms_createIdentityProfile(cmsCIExyY{0.3127, 0.329, 1}, "sRGB", 160.0f, 2.2f, v4, file.c_str(),
                                                  "Eizo", tag.data()),
                  0);
        const Bytes bytes = readFile(file);
        // The whole list is compared, so an added, dropped or moved tag fails. "pQOR" is last and
        // is there only because tag data was passed in.
        const std::vector<uint32_t> expectedOrder = {iccSig("cprt"), iccSig("desc"), iccSig("wtpt"), iccSig("bkpt"),
                                                     iccSig("rXYZ"), iccSig("gXYZ"), iccSig("bXYZ"), iccSig("lumi"),
                                                     iccSig("rTRC"), iccSig("gTRC"), iccSig("bTRC"), iccSig("chad"),
                                                     iccSig("vcgt"), iccSig("pQOR")};
        EXPECT_EQ(tagOrder(bytes), expectedOrder);

        Profile p(file);
        ASSERT_NE(p.h, nullptr);
        EXPECT_EQ(cmsGetDeviceClass(p.h), cmsSigDisplayClass);
        EXPECT_EQ(cmsGetColorSpace(p.h), cmsSigRgbData);
        EXPECT_EQ(cmsGetPCS(p.h), cmsSigXYZData);
        // The major version sits in the top byte of the encoded number, giving 4.0 and 2.0.
        EXPECT_EQ(cmsGetEncodedICCversion(p.h), v4 ? 0x04000000u : 0x02000000u);
        char desc[128] = {0};
        cmsGetProfileInfoASCII(p.h, cmsInfoDescription, "en", "US", desc, sizeof desc);
        // The description is the file's name without its folder and extension.
        EXPECT_STREQ(desc, v4 ? "Identity v4" : "Identity v2");
        auto* wtpt = static_cast<cmsCIEXYZ*>(cmsReadTag(p.h, cmsSigMediaWhitePointTag));
        ASSERT_NE(wtpt, nullptr);
        // The media white is D50 (X 0.9643, Z 0.8251) even though the display was given a D65
        // white; the real white survives only through the "chad" matrix checked below.
        EXPECT_NEAR(wtpt->X, 0.3457 / 0.3585, 1e-4);
        EXPECT_NEAR(wtpt->Z, (1 - 0.3457 - 0.3585) / 0.3585, 1e-4);
        auto* lumi = static_cast<cmsCIEXYZ*>(cmsReadTag(p.h, cmsSigLuminanceTag));
        ASSERT_NE(lumi, nullptr);
        // The luminance tag takes the separate luminance argument of 160, not the Y of 1 in the
        // white.
        EXPECT_NEAR(lumi->Y, 160.0, 1e-3);
        auto* red = static_cast<cmsCIEXYZ*>(cmsReadTag(p.h, cmsSigRedColorantTag));
        ASSERT_NE(red, nullptr);
        EXPECT_NEAR(red->X, 0.436, 1e-4);
        auto* trc = static_cast<cmsToneCurve*>(cmsReadTag(p.h, cmsSigGreenTRCTag));
        ASSERT_NE(trc, nullptr);
        // The curve is stored as a sampled table and not as a single gamma number.
        // cmsEstimateGamma returns -1 if the samples stray too far from one power law, so the next
        // check covers the shape as well as the exponent.
        EXPECT_EQ(cmsGetToneCurveEstimatedTableEntries(trc), 1024u);
        EXPECT_NEAR(cmsEstimateGamma(trc, 0.01), 2.2, 0.01);

        // "chad": Bradford from the display's D65 white to D50, not the identity.
        const Bytes chad = rawTag(bytes, iccSig("chad"));
        // Eight header bytes and nine s15Fixed16 numbers of four bytes each: 8 + 36 = 44.
        ASSERT_EQ(chad.size(), 44u);
        EXPECT_EQ(iccGet32(chad.data()), iccSig("sf32"));
        // The cast to a signed type matters for the negative entries: -0.0501 is stored as about
        // -3285, and read as unsigned it would come out close to 65536.
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(int32_t(iccGet32(chad.data() + 8 + 4 * i)) / 65536.0, kBradfordD65toD50[i], 1e-3) << i;
        // Little CMS hands the matrix out as nine doubles, row by row.
        const auto* m = static_cast<const double*>(cmsReadTag(p.h, cmsSigChromaticAdaptationTag));
        ASSERT_NE(m, nullptr);
        EXPECT_NEAR(m[0], 1.0478, 1e-3);
        EXPECT_NEAR(m[8], 0.7521, 1e-3);

        // "vcgt": linear, entry i of every channel i × 257.
        const Bytes vcgt = rawTag(bytes, iccSig("vcgt"));
        // An 18-byte header and 3 × 256 entries of two bytes make 1554, padded to 1556 to keep the
        // length a multiple of four.
        ASSERT_EQ(vcgt.size(), 1556u);
        EXPECT_EQ(iccGet32(vcgt.data()), iccSig("vcgt"));
        // Type 0 says that a table follows, as opposed to a formula; then come the channel count,
        // the entries per channel and the bytes per entry.
        EXPECT_EQ(iccGet32(vcgt.data() + 8), 0u);
        EXPECT_EQ(iccGet16(vcgt.data() + 12), 3);
        EXPECT_EQ(iccGet16(vcgt.data() + 14), 256);
        EXPECT_EQ(iccGet16(vcgt.data() + 16), 2);
        // The channels are stored one after the other, not interleaved: blue's entry 255 lies at
        // 18 + 2 × (512 + 255) = 1552, the last two bytes before the padding.
        for (int c = 0; c < 3; ++c)
            for (int i : {0, 1, 128, 255})
                EXPECT_EQ(iccGet16(vcgt.data() + 18 + 2 * (256 * c + i)), i * 257) << c << " " << i;

        // "pQOR": the text and its terminating NUL, read back by the editor.
        const Bytes pqor = rawTag(bytes, iccSig("pQOR"));
        ASSERT_EQ(pqor.size(), text.size() + 9);
        EXPECT_EQ(iccGet32(pqor.data()), iccSig("text"));
        EXPECT_EQ(pqor.back(), 0);
        // lcms_direct reads the file without the Little CMS handle above, so this proves that the
        // written text splits back into keys and values, without the blanks around "=".
        lcms_direct d;
        ASSERT_TRUE(d.read(file.c_str()));
        std::map<std::string, std::string> values;
        ASSERT_TRUE(d.getPQORContent(values));
        EXPECT_EQ(values.at("whiteTargetx"), "0.3127");
        EXPECT_EQ(values.at("maximumDeltaE"), "0");
        // The last table entries come back scaled to 0..1, so 65535 has to read as exactly 1.
        const auto end = d.getVCGTEnd();
        EXPECT_FLOAT_EQ(end[0], 1.0f);
        EXPECT_FLOAT_EQ(end[2], 1.0f);
    }
}

// The names select other sets here than in lcms_calculateProperTargets: "Eizo" has a set of its
// own with red X 0.515, while "DCI-P3", "Panel Native" and unknown names get the 0.61 set. Code
// that relies on one mapping cannot assume the other.
TEST_F(LcmsIdentity, ColorantsOfTheProfileByName)
{
    const struct {
        const char* primaries;
        double redX, redZ;
    } cases[] = {{"DCI-P3", 0.61, 0.019}, {"Adobe RGB", 0.61, 0.019}, {"Panel Native", 0.61, 0.019},
                 {"sRGB", 0.436, 0.014},  {"Rec. 709", 0.436, 0.014}, {"Eizo", 0.515, -0.001},
                 {"other", 0.61, 0.019}};
    for (const auto& c : cases) {
        const std::string file = path(std::string("p-") + c.primaries + ".icc");
        ASSERT_EQ(gCMS.lcms_createIdentityProfile(cmsCIExyY{0.3457, 0.3585, 1}, c.primaries, 100, 2.2f, false,
                                                  file.c_str(), "Eizo", nullptr),
                  0);
        Profile p(file);
        ASSERT_NE(p.h, nullptr);
        auto* red = static_cast<cmsCIEXYZ*>(cmsReadTag(p.h, cmsSigRedColorantTag));
        ASSERT_NE(red, nullptr) << c.primaries;
        EXPECT_NEAR(red->X, c.redX, 1e-4) << c.primaries;
        EXPECT_NEAR(red->Z, c.redZ, 1e-4) << c.primaries;
        // No tag data was passed (nullptr), so the profile must not carry an empty "pQOR" either.
        EXPECT_FALSE(cmsIsTag(p.h, static_cast<cmsTagSignature>(iccSig("pQOR"))));
        // A D50 white needs no adaptation.
        // Little CMS hands the matrix out as nine doubles, row by row.
        const auto* m = static_cast<const double*>(cmsReadTag(p.h, cmsSigChromaticAdaptationTag));
        ASSERT_NE(m, nullptr);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(m[3 * i + j], i == j ? 1.0 : 0.0, 1e-3);
    }
}

// sRGB pixels shown through the identity profile: greys stay grey, each primary stays
// the strongest channel of its own colour.
TEST_F(LcmsIdentity, TransformsSrgbPrimariesAndGreysPlausibly)
{
    // The three names cover the three colorant sets, and both ICC versions must behave alike
    // within the same limits.
    for (const char* primaries : {"sRGB", "Adobe RGB", "Eizo"}) {
        for (bool v4 : {false, true}) {
            const std::string file = path(std::string("t-") + primaries + (v4 ? "4" : "2") + ".icc");
            ASSERT_EQ(gCMS.lcms_createIdentityProfile(cmsCIExyY{0.3127, 0.329, 1}, primaries, 120, 2.2f, v4,
                                                      file.c_str(), "Eizo", nullptr),
                      0);
            Profile display(file);
            ASSERT_NE(display.h, nullptr);
            cmsHPROFILE srgb = cmsCreate_sRGBProfile();
            cmsHTRANSFORM t =
                cmsCreateTransform(srgb, TYPE_RGB_8, display.h, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
            // The transform keeps what it needs from its profiles, so the source can be closed at
            // once, even before the null check; the display profile is closed by its wrapper.
            cmsCloseProfile(srgb);
            ASSERT_NE(t, nullptr) << primaries;
            // The order matters to the loops below: pixel c of the first three has only channel c
            // lit, so out[c][c] is the channel that must win. Pixels 3, 4 and 5 are black, middle
            // grey and white.
            const uint8_t in[][3] = {{255, 0, 0}, {0, 255, 0},     {0, 0, 255},
                                     {0, 0, 0},   {128, 128, 128}, {255, 255, 255}};
            uint8_t out[6][3];
            cmsDoTransform(t, in, out, 6);
            cmsDeleteTransform(t);
            for (int c = 0; c < 3; ++c) {
                EXPECT_GT(out[c][c], 150) << primaries << " primary " << c;
                for (int o = 0; o < 3; ++o) {
                    if (o != c) {
                        EXPECT_LT(out[c][o], out[c][c]) << primaries << " primary " << c;
                    }
                }
            }
            // Black may be off by two steps of 255, since the transform works with interpolated
            // curves and rounded matrices.
            EXPECT_LE(std::max({out[3][0], out[3][1], out[3][2]}), 2) << primaries;
            // The "Eizo" colorants do not add up to the white (as the set is given), so
            // only the sets that do are held to neutral greys.
            for (int g : {4, 5}) {
                // Leaves only the loop over the greys; the two checks on the green channel after
                // it still hold for "Eizo".
                if (std::strcmp(primaries, "Eizo") == 0)
                    break;
                const int lo = std::min({out[g][0], out[g][1], out[g][2]}),
                          hi = std::max({out[g][0], out[g][1], out[g][2]});
                EXPECT_LE(hi - lo, 3) << primaries << " grey " << g;
            }
            // The display curve is a plain 2.2 gamma while sRGB has a linear toe and a steeper
            // power, so middle grey is expected near 128 and not exactly on it.
            EXPECT_NEAR(out[4][1], 128, 12) << primaries;
            EXPECT_GE(out[5][1], 252) << primaries;
        }
    }
}

TEST_F(LcmsIdentity, AFailedWriteReportsAndKeepsTheFormerFile)
{
    // The parent folder does not exist and must not be created on the way: the call reports 1 and
    // the folder tree stays as it was. An empty file name is refused with the same code.
    EXPECT_EQ(gCMS.lcms_createIdentityProfile(cmsCIExyY{0.3457, 0.3585, 1}, "sRGB", 100, 2.2f, false,
                                              path("missing/folder/p.icc").c_str(), "Eizo", nullptr),
              1);
    EXPECT_FALSE(fs::exists(path("missing")));
    EXPECT_EQ(
        gCMS.lcms_createIdentityProfile(cmsCIExyY{0.3457, 0.3585, 1}, "sRGB", 100, 2.2f, false, "", "Eizo", nullptr),
        1);
    // A folder stands where the profile should go: nothing is written, nothing assigned.
    fs::create_directories(path("taken.icc"));
    // The start-up call passes the failed write on as a result of its own, so a caller can tell it
    // from a profile that was written but not assigned, which gives -1.
    EXPECT_EQ(gCMS.lcms_setStartupProfile(0, 0.3457f, 0.3585f, 100, 2.2f, "sRGB", "Eizo", path("taken.icc").c_str(),
                                          true, nullptr),
              lcms::kStartupProfileNotWritten);
    EXPECT_TRUE(fs::is_directory(path("taken.icc")));
}

TEST_F(LcmsIdentity, StartupWhitesAndProfileNames)
{
    // The lookup is case-sensitive and falls back to D50: "p3", the empty name and a null pointer
    // all give code 1 and kind 4. The kinds 4, 6 and 8 are the ones that lcms_linearProfileName
    // turns into D50, D65 and P3 below.
    const struct {
        const char* name;
        float x, y;
        int code, kind;
    } whites[] = {{"D50", 0.3457f, 0.3585f, 1, 4},
                  {"D65", 0.3127f, 0.329f, 3, 6},
                  {"P3", 0.314f, 0.351f, 4, 8},
                  {"p3", 0.3457f, 0.3585f, 1, 4},
                  {"", 0.3457f, 0.3585f, 1, 4}};
    for (const auto& w : whites) {
        const lcmsStartupWhite& s = lcms_startupWhite(w.name);
        // Exact float comparison works because the expected values are float literals as well; a
        // value that passed through arithmetic could differ in the last bit.
        EXPECT_EQ(s.x, w.x) << w.name;
        EXPECT_EQ(s.y, w.y) << w.name;
        EXPECT_EQ(s.colourTemperatureCode, w.code) << w.name;
        EXPECT_EQ(s.whitePointKind, w.kind) << w.name;
    }
    EXPECT_EQ(lcms_startupWhite(nullptr).whitePointKind, 4);

    // The number added is index + 1, so "CG279X" at index 1 becomes "CG279X 2". "CG279X 1" keeps
    // the number it has, "CG279X 12" still gets one, and "EV" gets none. Slashes turn into
    // underscores, so "A/B ../x" stays a single file name and cannot lead into another folder.
    const struct {
        const char* display;
        int index;
        int kind;
        int luminance;
        const char* expected;
    } names[] = {
        {"CG279X", 1, 6, 120, "self_CG279X 2_D65_L120"},     {"CG279X 1", 1, 6, 120, "self_CG279X 1_D65_L120"},
        {"CG279X 12", 0, 4, 0, "self_CG279X 12 1_D50_LMax"}, {"EV", 0, 8, 80, "self_EV_P3_L80"},
        {"A/B ../x", 2, 4, 100, "self_A_B .._x 3_D50_L100"},
    };
    for (const auto& n : names)
        EXPECT_EQ(lcms_linearProfileName(n.display, n.index, n.kind, n.luminance), n.expected) << n.display;
}

// The whole start-up path without a display: the profile is written where the
// calibrator keeps profiles and carries the targets text; the assignment fails.
TEST_F(LcmsIdentity, LinearStartupProfileTextAndFolder)
{
    // Runs once with the system folder and once with the display's own folder; the text in the
    // profile must be the same in both.
    for (bool local : {false, true}) {
        gCMS.mIgnoreSystemProfile = local;
        // The display name carries a line break followed by a valid key, which would add a
        // "lutEndPointR" entry to the line-based targets text if it were copied as it is.
        const int16_t result = gCMS.lcms_setKXLinearProfileMakeQORtag(0, "P3", 0, "CG279X\nlutEndPointR = 5", "Eizo");
        EXPECT_EQ(gCMS.mIgnoreSystemProfile, local) << "the flag is restored";
        const std::string folder =
            local ? gCMS.lcms_GetLocalDisplayProfileBaseFolder(0) + "/" : commonFolders::getSystemProfilesFolder();
        // The file name keeps the line break, unlike the displayName value in the text, where it
        // becomes a blank.
        const std::string file = folder + "self_CG279X\nlutEndPointR = 5_P3_LMax.icc";
        ASSERT_TRUE(fs::exists(file)) << file;
        if (!local) {
            EXPECT_EQ(result, -1) << "written, but there is no display to assign it to";
        }
        lcms_direct d;
        ASSERT_TRUE(d.read(file.c_str()));
        std::map<std::string, std::string> v;
        ASSERT_TRUE(d.getPQORContent(v));
        // The whole map is compared, so a stray "lutEndPointR" would fail the test. With a
        // luminance of 0, whiteDoMaxLuminance is 1, and whiteTargetY and the three whiteAfterCalib
        // values stay 0. The code 4 and the coordinates are those of the "P3" start-up white.
        const std::map<std::string, std::string> expected = {{"version", "1"},
                                                             {"displayName", "CG279X lutEndPointR = 5"},
                                                             {"monitorPlugin", "Eizo"},
                                                             {"whiteGammaCode", "5"},
                                                             {"whiteGammaValue", "0"},
                                                             {"whiteColTempCode", "4"},
                                                             {"whiteDoMaxLuminance", "1"},
                                                             {"whiteTargetx", "0.314"},
                                                             {"whiteTargety", "0.351"},
                                                             {"whiteAfterCalibX", "0"},
                                                             {"whiteAfterCalibY", "0"},
                                                             {"whiteAfterCalibZ", "0"},
                                                             {"whiteTargetY", "0"},
                                                             {"averageDeltaE", "0"},
                                                             {"maximumDeltaE", "0"}};
        EXPECT_EQ(v, expected);
        uint32_t size = 0;
        const uint8_t* tag = d.getTagDataPtr(iccSig("pQOR"), size);
        ASSERT_NE(tag, nullptr);
        // Skips the eight header bytes, so the string holds the text and its NUL.
        const std::string text(reinterpret_cast<const char*>(tag + 8), size - 8);
        EXPECT_EQ(text.rfind("version = 1\ndisplayName = ", 0), 0u);
        // The length 19 is given explicitly because a string built from the literal alone would
        // stop before the NUL: one line feed, 17 visible characters and blanks, and the NUL.
        EXPECT_EQ(text.substr(text.size() - 19), std::string("\nmaximumDeltaE = 0\0", 19))
            << "no line end, then the text tag's NUL";
        Profile p(file);
        ASSERT_NE(p.h, nullptr);
        auto* red = static_cast<cmsCIEXYZ*>(cmsReadTag(p.h, cmsSigRedColorantTag));
        ASSERT_NE(red, nullptr);
        // A red Z of -0.001 belongs to the "Eizo" colorants, so the last argument of the start-up
        // call also selects the primaries.
        EXPECT_NEAR(red->Z, -0.001, 1e-4);
    }
    gCMS.mIgnoreSystemProfile = false;

    // The second display and a real luminance: the result is -1 again for want of a display, yet
    // the profile is on disk under the number 2.
    EXPECT_EQ(gCMS.lcms_setKXLinearProfileMakeQORtag(1, "D65", 120, "CG279X", "Eizo"), -1);
    lcms_direct d;
    ASSERT_TRUE(d.read((commonFolders::getSystemProfilesFolder() + "self_CG279X 2_D65_L120.icc").c_str()));
    std::map<std::string, std::string> v;
    ASSERT_TRUE(d.getPQORContent(v));
    float X = 0, Y = 0, Z = 0;
    // With a luminance given, the white after calibration is the target itself in XYZ, so Y is 120
    // and X about 114.05. The tolerance allows for the decimal text in the profile.
    xyY2XYZ(0.3127f, 0.329f, 120.0f, &X, &Y, &Z);
    EXPECT_NEAR(std::atof(v.at("whiteAfterCalibX").c_str()), X, 1e-3);
    EXPECT_EQ(v.at("whiteAfterCalibY"), "120");
    EXPECT_EQ(v.at("whiteDoMaxLuminance"), "0");
    EXPECT_EQ(v.at("whiteColTempCode"), "3");
}

TEST(CalibratorNeighbours, PreferencesGiveTheDefaultAndTheKeysAreComplete)
{
    EXPECT_EQ(calibratorPrefReadStr("/App/LastProfileLocation", "?"), "?");
    // The count and three spot checks at the start, inside and at the end catch a key that was
    // added, dropped or moved across one of these positions.
    ASSERT_EQ(kCalibTargetDataKeyCount, 55u);
    EXPECT_STREQ(kCalibTargetDataKeys[0], "version");
    EXPECT_STREQ(kCalibTargetDataKeys[18], "lutEndPointR");
    EXPECT_STREQ(kCalibTargetDataKeys[54], "maximumDeltaE");
}

} // namespace
