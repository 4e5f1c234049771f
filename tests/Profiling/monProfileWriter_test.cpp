// Display profile writer: the written layouts, the profiles as Little CMS reads and
// uses them, the version-4 profile ID, the private calibration tags read back, and
// failures that must leave a good profile in place.
#include <gtest/gtest.h>

#include <lcms2.h>
#include <openssl/evp.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Profiling/iccByteOrder.h"
#include "Profiling/iccMD5.h"
#include "Profiling/lcms_direct.h"
#include "Profiling/monProfileWriter.h"
#include "Profiling/monitorProfileLayout.h"
#include "Profiling/iccTestSupport.h"
#include "support/colourOracle.h"
#include "support/testSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;
using lumivane_test::TempDir;
namespace fs = std::filesystem;

// The user's profile folder is looked up once per process: point it into a
// temporary root before any test runs.
class ProfileFolderRoot : public testing::Environment {
public:
    // Google Test runs this before the first test, so the variable is set before a test can make
    // the writer look up the profile folder. The last argument 1 replaces a value the shell may
    // already have exported.
    void SetUp() override
    {
        mRoot = std::make_unique<TempDir>();
        setenv("XDG_DATA_HOME", mRoot->str().c_str(), 1);
    }
    // The directory object is held until all tests have finished, because the looked-up folder
    // path stays in use for the whole process.
    void TearDown() override { mRoot.reset(); }
    // Reads the variable back, so it may only be called once SetUp() has run; before that getenv()
    // could return null, which a path cannot be built from.
    static fs::path profiles() { return fs::path(std::getenv("XDG_DATA_HOME")) / "icc"; }

private:
    std::unique_ptr<TempDir> mRoot;
};
// Registered during static initialisation, before main() starts the tests. Google Test takes
// ownership of the environment and deletes it, so nothing here may delete it; the pointer itself
// is never read, hence maybe_unused.
[[maybe_unused]] testing::Environment* const gProfileFolderRoot =
    testing::AddGlobalTestEnvironment(new ProfileFolderRoot);

// sRGB adapted to D50 (Bradford), the colorants a calibrated sRGB-like display reports.
constexpr XYZCol kRed = {0.4360747f, 0.2225045f, 0.0139322f};
// The three colorants add up to the D50 white: X 0.4361 + 0.3851 + 0.1431 = 0.9642, Y 1.0000, Z
// 0.8252. The matrix-shaper test relies on this when it expects full red, green and blue together
// to give white.
constexpr XYZCol kGreen = {0.3850649f, 0.7168786f, 0.0971045f};
constexpr XYZCol kBlue = {0.1430804f, 0.0606169f, 0.7141733f};
// Stored row by row, in the order in which the nine numbers of the "chad" tag are compared.
constexpr float kBradfordD65toD50[9] = {1.0478112f,  0.0228866f,  -0.0501270f, 0.0295424f, 0.9904844f,
                                        -0.0170491f, -0.0092345f, 0.0150436f,  0.7521316f};

// The defaults describe a Lab profile with 16-bit tables, in which the secondary tables have no
// data of their own. A test changes only what it is about.
struct Options {
    uint32_t lutType = iccSig("mft2");
    uint32_t pcs = iccSig("Lab ");
    bool secondaryA2B = false; // A2B1 and A2B2 present
    bool secondaryB2A = false; // B2A1 and B2A2 present
    // In thousandths, so 2200 is a gamma of 2.2.
    uint16_t gamma = 2200;     // 0: a 256-entry curve
};

// A record filled as the calibrator fills it before constructing the writer.
void fillRecord(PROF_STRUCTURE& r, const Options& o)
{
    // Every field is reset first, so no pointer, count or flag of an earlier use survives into the
    // constructor.
    r = PROF_STRUCTURE{};
    std::snprintf(r.name, sizeof r.name, "%s", "Lumivane Test Display");
    r.deviceClass = iccSig("mntr");
    r.colourSpace = iccSig("RGB ");
    r.pcs = o.pcs;
    // Table types and present flags must be set before the writer is constructed, since it
    // allocates the tables and takes the copies for present secondaries at that point.
    r.A2B0.type = r.B2A0.type = o.lutType;
    r.A2B1.present = r.A2B2.present = o.secondaryA2B;
    r.B2A1.present = r.B2A2.present = o.secondaryB2A;
}

// After construction: colorimetry and curves.
void fillColour(PROF_STRUCTURE& r, const Options& o)
{
    // An absolute white of 120 cd/m2 rather than one scaled to 1: the build moves the 120 into
    // "lumi" and then replaces the white by D50, and both effects are checked.
    r.white = {114.06f, 120.0f, 130.68f};
    // Slightly negative X and Z, as measurement noise near black can give; the build has to raise
    // them to 0 and leave Y alone.
    r.black = {-0.001f, 0.002f, -0.003f};
    r.red = kRed;
    r.green = kGreen;
    r.blue = kBlue;
    std::memcpy(r.adaptation, kBradfordD65toD50, sizeof r.adaptation);
    for (int c = 0; c < 3; ++c) {
        // A count of 1 means the single entry is a gamma value; a count of 256 means the entries
        // are samples of the curve. In the sampled form entry 128 is 65535 * (128/255)^2.2, about
        // 14386.
        if (o.gamma) {
            r.trcCount[c] = 1;
            r.trc[c][0] = o.gamma;
        } else {
            for (int i = 0; i < 256; ++i)
                r.trc[c][i] = uint16_t(std::lround(65535.0 * std::pow(i / 255.0, 2.2)));
        }
    }
}

// Fills the device-to-PCS and PCS-to-device grids from sRGB through Little CMS, in
// the version-2 Lab encoding of lut16 tables.
void fillSrgbTables(PROF_STRUCTURE& r)
{
    // Can only run after the writer has been constructed, since the grids it copies into are
    // allocated there. It writes 16-bit samples, so the record must use "mft2" tables; an 8-bit
    // grid would have half the room.
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab2Profile(nullptr);
    cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_16, lab, TYPE_LabV2_16, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsHTRANSFORM toRgb = cmsCreateTransform(lab, TYPE_LabV2_16, srgb, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC, 0);
    // ASSERT_TRUE returns from the enclosing function without a value, which is why this helper is
    // void.
    ASSERT_TRUE(toLab && toRgb);
    // Grid node v of n spans 0..65535 on every axis, as Little CMS samples tables; for
    // the PCS-to-device grid that is the version-2 Lab encoding (L 100 at 0xFF00).
    const int n = r.A2B0.gridPoints;
    // Adding (n - 1) / 2 rounds to the nearest value. With 17 points, node 8 gives (524280 + 8) /
    // 16 = 32768, and node 16 gives exactly 65535 after truncation.
    auto node = [n](int v) { return uint16_t((v * 65535 + (n - 1) / 2) / (n - 1)); };
    std::vector<uint16_t> in, out(size_t(n) * n * n * 3);
    // The first channel varies slowest and the last fastest, which is the order ICC grids are
    // stored in. The same list of nodes then serves twice, once read as RGB and once as Lab.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k)
                for (int v : {i, j, k})
                    in.push_back(node(v));
    // Little CMS counts pixels, not numbers: 17 points per axis make 4913 pixels, while the
    // buffers hold three times as many values.
    cmsDoTransform(toLab, in.data(), out.data(), cmsUInt32Number(n * n * n));
    // The grid is filled in the machine's own byte order, the same order in which the input tables
    // are held in the record. For 17 points this copies 4913 * 3 * 2 = 29478 bytes.
    std::memcpy(r.A2B0.gridData, out.data(), out.size() * 2);
    cmsDoTransform(toRgb, in.data(), out.data(), cmsUInt32Number(n * n * n));
    std::memcpy(r.B2A0.gridData, out.data(), out.size() * 2);
    // In a gamut table 0 stands for a colour the device can show, so this marks the whole PCS as
    // inside the gamut.
    std::memset(r.gamut.gridData, 0, r.gamut.gridDataSize);
    cmsDeleteTransform(toLab);
    cmsDeleteTransform(toRgb);
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
}

MonCal sampleCalibration()
{
    // Value-initialised, because the round-trip test compares the whole structure with memcmp()
    // and an unset byte would make that comparison meaningless.
    MonCal m{};
    m.lumCount = 51;
    m.curveCount = 21;
    m.gamma[0] = 2.2f;
    m.gamma[1] = 2.1f;
    m.gamma[2] = 2.3f;
    // Every array gets values that depend on its index and, where there is one, on the channel, so
    // that swapped arrays, shifted indices or mixed-up channels show as differences.
    for (int i = 0; i < kMonCalLumPoints; ++i) {
        m.lumX[i] = float(i) * 2.0f;
        m.lumY[i] = float(i) * 1.5f + 0.25f;
    }
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < kMonCalCurvePoints; ++i) {
            // For example channel 2, point 3 has X = 17 and Y = 15 - 0.25 = 14.75. The fractions
            // are exact in binary, so no rounding enters.
            m.curveX[c][i] = float(i * 5 + c);
            m.curveY[c][i] = float(i * 5) - 0.125f * float(c);
        }
    // Starts at -7 so that a negative number makes the trip as well; the second value, 993, is
    // looked up by its offset in the written tag.
    for (int i = 0; i < kMonCalMonitorValues; ++i)
        m.monitorValues[i] = 1000 * i - 7;
    // The raw bytes run from 0xA0 to 0xBF. As no two neighbours are equal, a byte swap wrongly
    // applied to them would be noticed.
    for (int i = 0; i < 32; ++i)
        m.monitorData[i] = uint8_t(0xA0 + i);
    return m;
}

// The returned table only points into the caller's vector. The vector must stay alive and
// unchanged until the table has been handed to mSetVideoLuts(), which makes its own copy.
VideoLUT rampTable(std::vector<uint16_t>& values, int bytesPerEntry = 2)
{
    values.clear();
    // Channels follow one another, 256 entries each. Channel c is lowered by 5 * c to tell the
    // channels apart, so the last entry of channel 2 is 65535 - 10 = 65525. Entry 0 stays 0, as
    // subtracting there would wrap round to a value near white.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            values.push_back(uint16_t(i * 257 - (i ? 5 * c : 0)));
    VideoLUT v;
    v.channels = 3;
    v.entries = 256;
    v.bytesPerEntry = bytesPerEntry;
    v.data = values.data();
    return v;
}

// What goes into one profile.
struct Spec {
    // The layout test fills this structure by position, so a member that is added or moved changes
    // the meaning of its case table.
    Options options;
    bool version4 = false;
    bool matrixOnly = false;
    bool video = false;
    bool monitor = false;
    bool calibText = false;
    bool target = false;
    bool record = false;
};

// 71 characters, 72 with the closing NUL that sizeof counts. The tag is therefore 8 + 72 = 80
// bytes, already a multiple of four.
constexpr char kCalibText[] = "DisplayName=Test\nTargetWhite=6500\nTargetGamma=2.20\nMeasuredDeltaE=0.42\n";

// The profile bytes come either from memory or from the file, depending on how build() was called;
// they stay empty when no file came into being. The record is kept so that tests can see what the
// build changed in it.
struct Written {
    int16_t result = 0;
    Bytes bytes;
    PROF_STRUCTURE record;
};

using lumivane_test::march5;

// Builds a profile through the writer; with a path, writes it there instead.
Written build(const Spec& s, const std::string& path = "", const TempDir* dir = nullptr)
{
    // Declared ahead of the writer, which holds a pointer to the record and so has to be destroyed
    // first.
    Written w;
    // The order of the next steps matters: the table choices go in before construction, the
    // colours and grids after it, and the optional data last, before the profile is built.
    fillRecord(w.record, s.options);
    // Starts as an error, so the 0 expected below proves that the constructor really set it.
    int16_t err = 1;
    ICC_MntProf_DATA writer(&w.record, &err);
    EXPECT_EQ(err, 0);
    fillColour(w.record, s.options);
    fillSrgbTables(w.record);
    std::vector<uint16_t> ramp;
    if (s.video) {
        EXPECT_EQ(writer.mSetVideoLuts(rampTable(ramp), true), 0);
    }
    if (s.monitor) {
        // Refilling the same vector does not disturb the video table set before, because that one
        // has been copied by then.
        VideoLUT m = rampTable(ramp);
        m.type = 3;
        EXPECT_EQ(writer.mSetVideoLuts(m, false), 0);
    }
    if (s.calibText) {
        EXPECT_EQ(writer.mSetCalibTargetData(kCalibText, int32_t(std::strlen(kCalibText))), 0);
    }
    // Without a directory there is nowhere to write the target file, and the profile is built
    // without a "targ" tag.
    if (s.target && dir) {
        EXPECT_EQ(writer.mSetTarget(dir->write("target.txt", "CGATS.17\nNUMBER_OF_SETS 0\n").c_str()), 0);
    }
    const MonCal cal = sampleCalibration();
    const MonCal* calp = s.record ? &cal : nullptr;
    // In memory the creation time is passed in, so the header's date can be compared.
    // mWriteProfile() is given no time, so tests that go through a file leave the date out of
    // their checks.
    if (path.empty()) {
        w.result = writer.mBuildProfile(iccSig("lmvn"), "Copyright Lumivane", s.matrixOnly, calp, s.version4, march5(),
                                        w.bytes);
    } else {
        w.result =
            writer.mWriteProfile(path.c_str(), iccSig("lmvn"), "Copyright Lumivane", s.matrixOnly, calp, s.version4);
        // A failed write may leave no file at all; then the bytes stay empty and the caller judges
        // by the result.
        if (fs::exists(path))
            w.bytes = [&] {
                std::string b = lumivane_test::readFile(path);
                return Bytes(b.begin(), b.end());
            }();
    }
    return w;
}

std::vector<ICCTagEntry> tagsOf(const Bytes& b)
{
    // A table that cannot be read is reported but does not stop the caller, who then works with
    // whatever entries were read. Tests that index into the result check it first.
    std::vector<ICCTagEntry> tags;
    EXPECT_EQ(ICC_ReadTagTable(b.data(), b.size(), tags), 0);
    return tags;
}

// Takes the first four characters as a big-endian number, "desc" becoming 0x64657363. Shorter
// signatures need their trailing space, as in "pMC ", since four bytes are read in any case.
uint32_t sigOf4(const char* s) { return iccGet32(reinterpret_cast<const uint8_t*>(s)); }

// The inverse of sigOf4(), high byte first.
std::string sigText(uint32_t s) { return {char(s >> 24), char(s >> 16), char(s >> 8), char(s)}; }

// Joins the signatures in table order with a comma after each one, the last included; that is why
// the expected strings end in a comma.
std::string tagOrder(const std::vector<ICCTagEntry>& tags)
{
    std::string order;
    for (const ICCTagEntry& t : tags)
        order += sigText(t.signature) + ",";
    return order;
}

// Closes the handle even when an ASSERT leaves the test early. The handle is null if Little CMS
// refuses the profile, so tests check it before use. It must not be copied, as both copies would
// close the same handle.
struct Profile {
    explicit Profile(const Bytes& b) : h(cmsOpenProfileFromMem(b.data(), cmsUInt32Number(b.size()))) {}
    ~Profile()
    {
        if (h)
            cmsCloseProfile(h);
    }
    cmsHPROFILE h;
};

// Walks the tag table of four typical profiles and checks the order of the tags, where their data
// lies and how large the fixed-size ones are.
TEST(MonitorProfileWriter, LayoutsOfTheFullMatrixOnlyAndVersion4Forms)
{
    struct Case {
        const char* what;
        Spec spec;
        // The two counts differ only in the matrix-only form: the table keeps room for 21 entries,
        // but the seven look-up table tags (A2B0 to A2B2, B2A0 to B2A2 and "gamt") are not
        // written, which leaves 14.
        int expected; // N, the table's size
        int written;
        std::string order;
    } cases[] = {
        {"v2 full",
         {{}, false, false, true, false, true, true, true},
         23,
         23,
         "desc,targ,cprt,wtpt,bkpt,rXYZ,gXYZ,bXYZ,lumi,rTRC,gTRC,bTRC,chad,A2B0,A2B1,A2B2,B2A0,B2A1,B2A2,gamt,vcgt,"
         "pQOR,pMC ,"},
        {"v2 without record and target",
         {{}, false, false, true, false, true, false, false},
         21,
         21,
         "desc,cprt,wtpt,bkpt,rXYZ,gXYZ,bXYZ,lumi,rTRC,gTRC,bTRC,chad,A2B0,A2B1,A2B2,B2A0,B2A1,B2A2,gamt,vcgt,pQOR,"},
        {"v2 matrix only",
         {{}, false, true, true, false, false, false, true},
         21,
         14,
         "desc,cprt,wtpt,bkpt,rXYZ,gXYZ,bXYZ,lumi,rTRC,gTRC,bTRC,chad,vcgt,pMC ,"},
        {"v4 everything",
         {{}, true, false, true, true, true, true, true},
         25,
         25,
         "desc,dscm,targ,cprt,wtpt,bkpt,rXYZ,gXYZ,bXYZ,lumi,rTRC,gTRC,bTRC,chad,A2B0,A2B1,A2B2,B2A0,B2A1,B2A2,gamt,"
         "vcgt,mogt,pQOR,pMC ,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Written w = build(c.spec, "", &dir);
        ASSERT_EQ(w.result, 0);
        const Bytes& b = w.bytes;
        // 128 bytes of header and the 4-byte tag count; the fixed offsets read below need at least
        // these.
        ASSERT_GE(b.size(), 132u);
        EXPECT_EQ(iccGet32(&b[0]), b.size());
        EXPECT_EQ(iccGet32(&b[8]), c.spec.version4 ? 0x04000000u : 0x02000000u);
        // Header offset 20 holds the PCS. A matrix profile must connect through XYZ, whatever PCS
        // the record asked for.
        EXPECT_EQ(sigText(iccGet32(&b[20])), c.spec.matrixOnly ? "XYZ " : "Lab ");
        EXPECT_EQ(iccGet32(&b[128]), uint32_t(c.written));
        const std::vector<ICCTagEntry> tags = tagsOf(b);
        EXPECT_EQ(tagOrder(tags), c.order);

        // Data begins behind the full table and runs without gaps, except for the
        // secondary tables that share their primary's data.
        const uint32_t first = 132 + 12 * uint32_t(c.expected);
        ASSERT_FALSE(tags.empty());
        EXPECT_EQ(tags[0].offset, first);
        // Marks the end of the data seen so far. A tag that starts below it reuses data that has
        // been counted; any other tag must start exactly on it, which rules out both gaps and
        // partial overlaps.
        uint32_t end = first;
        for (const ICCTagEntry& t : tags) {
            EXPECT_EQ(t.size % 4, 0u) << sigText(t.signature);
            if (t.offset < end)
                continue;
            EXPECT_EQ(t.offset, end) << sigText(t.signature);
            end = t.offset + t.size;
        }
        // No stray bytes may follow the last tag.
        EXPECT_EQ(end, b.size());
        // Unused table entries stay zero.
        for (size_t i = 132 + 12 * tags.size(); i < first; ++i)
            ASSERT_EQ(b[i], 0) << i;

        // The sizes can be worked out. A 16-bit table is 52 + 3 * 4096 * 2 of input curves + 17^3
        // * 3 * 2 of grid + as much again for output curves = 78682, padded to 78684. An 8-bit
        // gamut table is 48 + 768 + 4913 + 256 = 5985, padded to 5988. A video table is 18 + 3 *
        // 256 * 2 = 1554, padded to 1556.
        struct Size {
            const char* sig;
            uint32_t size;
        } sizes[] = {
            {"wtpt", 20},
            {"chad", 44},
            {"rTRC", 16},
            {"A2B0", 78684},
            {"B2A0", 78684},
            {"gamt", 5988},
            {"vcgt", 1556},
            {"mogt", 1556},
            {"pMC ", 1000},
            {"dscm", 28 + 2 * 22}, // the name "Lumivane Test Display" as its text
            {"pQOR", iccPad4(8 + sizeof kCalibText)},
            {"desc", iccPad4(90 + 22)},
        };
        // Tags that a form does not have are passed over; whether a tag should be there is settled
        // by the order check above.
        for (const Size& s : sizes)
            if (const ICCTagEntry* t = ICC_FindTag(tags, sigOf4(s.sig))) {
                EXPECT_EQ(t->size, s.size) << s.sig;
            }
    }
}

TEST(MonitorProfileWriter, HeaderAndColorimetryTags)
{
    Spec s;
    s.video = true;
    Written w = build(s);
    ASSERT_EQ(w.result, 0);
    const Bytes& b = w.bytes;
    // The length 20 is given because the version field contains NUL bytes, at which a plain string
    // literal would end.
    EXPECT_EQ(std::string(b.begin() + 4, b.begin() + 24), std::string("appl\x02\0\0\0mntrRGB Lab ", 20));
    // Six big-endian 16-bit numbers from the year down to the second, as fixed by march5().
    const Bytes date{0x07, 0xEA, 0, 3, 0, 5, 0, 9, 0, 7, 0, 2};
    EXPECT_EQ(Bytes(b.begin() + 24, b.begin() + 36), date);
    EXPECT_EQ(sigText(iccGet32(&b[80])), "lmvn");
    // Bytes 84 to 99 hold the profile ID and the rest up to 127 is reserved.
    for (size_t i = 84; i < 128; ++i)
        ASSERT_EQ(b[i], 0) << "a version-2 profile has no profile ID, byte " << i;

    const std::vector<ICCTagEntry> tags = tagsOf(b);
    // XYZ and fixed-point array tags carry their numbers after 8 bytes of type and reserved space,
    // four bytes each. A missing tag yields INT32_MIN, so the comparison fails instead of reading
    // through a null pointer.
    auto fixedAt = [&](const char* sig, int i) {
        const ICCTagEntry* t = ICC_FindTag(tags, sigOf4(sig));
        return t ? int32_t(iccGet32(&b[t->offset + 8 + 4 * i])) : INT32_MIN;
    };
    // s15Fixed16 numbers: 0.9642 * 65536 = 63189.8, rounded to 63190 or 0xF6D6, and 0.8249 * 65536
    // rounds to 54061 or 0xD32D.
    EXPECT_EQ(fixedAt("wtpt", 0), 0x0000F6D6);
    EXPECT_EQ(fixedAt("wtpt", 1), 0x00010000);
    EXPECT_EQ(fixedAt("wtpt", 2), 0x0000D32D);
    EXPECT_EQ(fixedAt("bkpt", 0), 0);
    // The black is stored as it stands in the record and is not divided by the white's 120.
    EXPECT_EQ(fixedAt("bkpt", 1), Float_to_Fixed(0.002));
    EXPECT_EQ(fixedAt("bkpt", 2), 0);
    // "lumi" keeps the white's luminance from before the writer set the white to D50.
    EXPECT_EQ(fixedAt("lumi", 0), 0);
    EXPECT_EQ(fixedAt("lumi", 1), 120 << 16);
    EXPECT_EQ(fixedAt("lumi", 2), 0);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(fixedAt("chad", i), Float_to_Fixed(kBradfordD65toD50[i])) << i;
    // A gamma of 2.2 travels as the u8Fixed8 0x0233.
    const ICCTagEntry* trc = ICC_FindTag(tags, sigOf4("gTRC"));
    ASSERT_TRUE(trc);
    // A count of 1 turns the curve into a plain gamma, whose 16-bit value follows the 4-byte
    // count. 2.2 * 256 = 563.2 is cut to 563, or 0x0233, so readers see 2.19921875.
    EXPECT_EQ(iccGet32(&b[trc->offset + 8]), 1u);
    EXPECT_EQ(iccGet16(&b[trc->offset + 12]), 0x0233);

    // The record: white now D50, black without negative parts, PCS kept.
    EXPECT_FLOAT_EQ(w.record.white.X, 0.9642f);
    EXPECT_FLOAT_EQ(w.record.white.Y, 1.0f);
    EXPECT_FLOAT_EQ(w.record.white.Z, 0.8249f);
    EXPECT_EQ(w.record.black.X, 0.0f);
    EXPECT_EQ(w.record.black.Y, 0.002f);
    EXPECT_EQ(w.record.black.Z, 0.0f);
    EXPECT_EQ(w.record.pcs, iccSig("Lab "));

    Spec m = s;
    m.matrixOnly = true;
    Written mw = build(m);
    EXPECT_EQ(mw.record.pcs, iccSig("XYZ ")) << "the matrix-only form switches the record to XYZ";
}

TEST(MonitorProfileWriter, SecondaryTablesShareOrCopyTheirPrimary)
{
    Spec s;
    // Only the A2B secondaries get their own data, so a single profile shows both ways of storing
    // a secondary table.
    s.options.secondaryA2B = true;
    Written w = build(s);
    ASSERT_EQ(w.result, 0);
    const std::vector<ICCTagEntry> tags = tagsOf(w.bytes);
    // Dereferences the search result unchecked and may therefore be used only for tags that a full
    // profile is known to contain.
    auto tag = [&](const char* sig) { return *ICC_FindTag(tags, sigOf4(sig)); };
    // Not present: the entry repeats the primary's offset and size.
    EXPECT_EQ(tag("B2A1").offset, tag("B2A0").offset);
    EXPECT_EQ(tag("B2A1").size, tag("B2A0").size);
    EXPECT_EQ(tag("B2A2").offset, tag("B2A0").offset);
    // Present: its own data, a copy of the primary as allocated (identity curves,
    // grid taken at construction, before the caller filled the primary).
    ASSERT_NE(tag("A2B1").offset, tag("A2B0").offset);
    EXPECT_EQ(tag("A2B1").size, tag("A2B0").size);
    const uint8_t* a0 = &w.bytes[tag("A2B0").offset];
    const uint8_t* a1 = &w.bytes[tag("A2B1").offset];
    // The header of 52 bytes and three input curves of 4096 two-byte entries. Up to here primary
    // and copy agree; they part in the grid, which the caller filled in the primary only.
    const size_t curves = 52 + 3 * 8192;
    EXPECT_EQ(std::memcmp(a0, a1, curves), 0);
    EXPECT_NE(std::memcmp(a0, a1, tag("A2B0").size), 0) << "the copy must not alias the primary's grid";
    // The first input curve starts at offset 52, so this is its last entry.
    EXPECT_EQ(iccGet16(a1 + 52 + 2 * 4095), 65535);
    EXPECT_NEAR(iccGet16(a1 + 52 + 2 * 2048), 2048 * 65535 / 4095, 1) << "identity input curve";
}

TEST(MonitorProfileWriter, LittleCMSUsesTheMatrixShaperForm)
{
    Spec s;
    s.matrixOnly = true;
    s.video = true;
    s.record = true;
    Written w = build(s);
    ASSERT_EQ(w.result, 0);
    Profile p(w.bytes);
    ASSERT_TRUE(p.h);
    EXPECT_EQ(cmsGetDeviceClass(p.h), cmsSigDisplayClass);
    EXPECT_EQ(cmsGetColorSpace(p.h), cmsSigRgbData);
    EXPECT_EQ(cmsGetPCS(p.h), cmsSigXYZData);
    // Little CMS calls a profile a matrix shaper when it finds the three colorants and curves,
    // which is the way it has to take with no tables there.
    EXPECT_TRUE(cmsIsMatrixShaper(p.h));
    EXPECT_FALSE(cmsIsTag(p.h, cmsSigAToB0Tag));

    cmsHPROFILE xyz = cmsCreateXYZProfile();
    // Doubles are used on the XYZ side so that no 16-bit encoding blurs the result. Relative
    // colorimetric maps the display's white to D50, the white the colorants add up to.
    cmsHTRANSFORM t = cmsCreateTransform(p.h, TYPE_RGB_16, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    ASSERT_TRUE(t);
    struct Case {
        uint16_t rgb[3];
        XYZCol want;
    } cases[] = {
        {{65535, 0, 0}, kRed},
        {{0, 65535, 0}, kGreen},
        {{0, 0, 65535}, kBlue},
        {{65535, 65535, 65535}, {0.9642f, 1.0f, 0.8249f}},
    };
    // Full drive on one channel must give that channel's colorant, because the curve maps 65535 to
    // 1 and the matrix then picks a single column.
    for (const Case& c : cases) {
        cmsCIEXYZ got;
        cmsDoTransform(t, c.rgb, &got, 1);
        EXPECT_NEAR(got.X, c.want.X, 2e-3) << c.rgb[0] << " " << c.rgb[1] << " " << c.rgb[2];
        EXPECT_NEAR(got.Y, c.want.Y, 2e-3);
        EXPECT_NEAR(got.Z, c.want.Z, 2e-3);
    }
    // Greys follow the stored gamma (2.19921875) and stay on the D50 axis.
    for (double v : {0.25, 0.5, 0.75}) {
        // At v = 0.5 the code value is 32768 and the expected luminance is 0.5^2.19921875, about
        // 0.218.
        const uint16_t g = uint16_t(std::lround(v * 65535));
        const uint16_t rgb[3] = {g, g, g};
        cmsCIEXYZ got;
        cmsDoTransform(t, rgb, &got, 1);
        const double y = std::pow(v, 2.19921875);
        EXPECT_NEAR(got.Y, y, 2e-3) << v;
        // Dividing by Y leaves only the colour of the grey, which must be that of the D50 white at
        // every brightness.
        EXPECT_NEAR(got.X / got.Y, 0.9642, 5e-3) << v;
        EXPECT_NEAR(got.Z / got.Y, 0.8249, 5e-3) << v;
    }
    cmsDeleteTransform(t);
    cmsCloseProfile(xyz);
}

TEST(MonitorProfileWriter, LittleCMSUsesTheLookUpTablesOfBothVersions)
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    // The reference goes straight from sRGB to Lab. The profile's tables were sampled from the
    // same sRGB profile, so what separates the two is mainly interpolation and rounding.
    cmsHTRANSFORM ref = cmsCreateTransform(srgb, TYPE_RGB_16, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    // Both versions carry the same table contents. The 16-bit "mft2" type keeps the version-2 Lab
    // encoding in version-4 profiles too, so the grids need no other scaling there.
    for (bool v4 : {false, true}) {
        SCOPED_TRACE(v4 ? "version 4" : "version 2");
        Spec s;
        s.version4 = v4;
        s.video = true;
        s.calibText = true;
        Written w = build(s);
        ASSERT_EQ(w.result, 0);
        Profile p(w.bytes);
        ASSERT_TRUE(p.h);
        EXPECT_EQ(cmsGetEncodedICCversion(p.h), v4 ? 0x04000000u : 0x02000000u);
        EXPECT_EQ(cmsGetPCS(p.h), cmsSigLabData);
        // Input asks for the device-to-PCS table and output for the PCS-to-device one.
        EXPECT_TRUE(cmsIsCLUT(p.h, INTENT_PERCEPTUAL, LCMS_USED_AS_INPUT));
        EXPECT_TRUE(cmsIsCLUT(p.h, INTENT_PERCEPTUAL, LCMS_USED_AS_OUTPUT));
        // A2B1 and B2A2 have no data of their own here, yet a reader must find them like any other
        // tag.
        for (cmsTagSignature sig : {cmsSigAToB1Tag, cmsSigBToA2Tag, cmsSigGamutTag, cmsSigVcgtTag})
            EXPECT_TRUE(cmsIsTag(p.h, sig)) << sigText(sig);

        char desc[64] = {};
        cmsGetProfileInfoASCII(p.h, cmsInfoDescription, "en", "US", desc, sizeof desc);
        EXPECT_STREQ(desc, "Lumivane Test Display");
        // What cmsReadTag() returns belongs to the profile: it must not be freed and is valid only
        // until the profile is closed.
        auto* lumi = static_cast<cmsCIEXYZ*>(cmsReadTag(p.h, cmsSigLuminanceTag));
        ASSERT_TRUE(lumi);
        EXPECT_NEAR(lumi->Y, 120.0, 1e-4);
        auto* chad = static_cast<cmsFloat64Number*>(cmsReadTag(p.h, cmsSigChromaticAdaptationTag));
        ASSERT_TRUE(chad);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(chad[i], kBradfordD65toD50[i], 2e-5) << i;
        // This tag is read as an array of three curves, one for each channel.
        auto** vcgt = static_cast<cmsToneCurve**>(cmsReadTag(p.h, cmsSigVcgtTag));
        ASSERT_TRUE(vcgt);
        // 0x8080 is 128 * 257 and falls exactly on entry 128 of 256, so the stored value comes
        // back without interpolation. The last entry of the third channel is the lowered 65525.
        EXPECT_EQ(cmsEvalToneCurve16(vcgt[0], 0x8080), 128 * 257);
        EXPECT_EQ(cmsEvalToneCurve16(vcgt[2], 0xFFFF), 65535 - 10);

        // Through the tables, sRGB primaries and greys land where sRGB puts them.
        cmsHTRANSFORM t = cmsCreateTransform(p.h, TYPE_RGB_16, lab, TYPE_Lab_DBL, INTENT_PERCEPTUAL, 0);
        cmsHTRANSFORM back = cmsCreateTransform(lab, TYPE_Lab_DBL, p.h, TYPE_RGB_16, INTENT_PERCEPTUAL, 0);
        ASSERT_TRUE(t && back);
        const uint16_t samples[][3] = {{65535, 0, 0},         {0, 65535, 0},         {0, 0, 65535},
                                       {65535, 65535, 0},     {16384, 16384, 16384}, {32768, 32768, 32768},
                                       {49152, 49152, 49152}, {65535, 65535, 65535}};
        for (const auto& rgb : samples) {
            cmsCIELab got, want;
            cmsDoTransform(t, rgb, &got, 1);
            cmsDoTransform(ref, rgb, &want, 1);
            EXPECT_LT(lumivane_test::deltaE76(got, want), 1.5) << rgb[0] << " " << rgb[1] << " " << rgb[2];
            // Back through the PCS-to-device table: greys return closely (saturated
            // corners are where a 17-point Lab grid is coarsest).
            if (rgb[0] != rgb[1] || rgb[1] != rgb[2])
                continue;
            uint16_t round[3];
            // Starts from the reference Lab and not from the value just read through A2B0, so
            // errors of the first table do not enter the check of the second. The tolerance of 700
            // is about 1 % of the full range.
            cmsDoTransform(back, &want, round, 1);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(round[c], rgb[c], 700) << rgb[0];
        }
        cmsDeleteTransform(t);
        cmsDeleteTransform(back);
    }
    cmsDeleteTransform(ref);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
}

TEST(MonitorProfileWriter, PCSToDeviceTablesCarryTheMatrixForAnXYZConnection)
{
    Spec s;
    s.options.pcs = iccSig("XYZ ");
    // Gives B2A1 and B2A2 data of their own, so the loop proves that the matrix reaches each table
    // and not just the primary.
    s.options.secondaryB2A = true;
    PROF_STRUCTURE r;
    fillRecord(r, s.options);
    int16_t err = 1;
    ICC_MntProf_DATA writer(&r, &err);
    ASSERT_EQ(err, 0);
    fillColour(r, s.options);
    const float m[9] = {3.1338f, -1.6173f, -0.4907f, -0.9788f, 1.9161f, 0.0335f, 0.0719f, -0.2290f, 1.4052f};
    // Set after construction, when the secondary tables already exist; the matrix in the record
    // must therefore be applied to them when the profile is built.
    std::memcpy(r.pcsToDevice, m, sizeof m);
    Bytes b;
    ASSERT_EQ(writer.mBuildProfile(0, "", false, nullptr, false, march5(), b), 0);
    const std::vector<ICCTagEntry> tags = tagsOf(b);
    for (const char* sig : {"B2A0", "B2A1", "B2A2", "A2B0"}) {
        const ICCTagEntry* t = ICC_FindTag(tags, sigOf4(sig));
        ASSERT_TRUE(t);
        for (int i = 0; i < 9; ++i) {
            // The matrix of a look-up table applies only if the table's input is XYZ. B2A tables
            // take the PCS as input and carry the record's matrix; A2B0 takes RGB and must hold
            // the identity, 0x10000 at positions 0, 4 and 8. The nine numbers start 12 bytes into
            // the tag.
            const int32_t want = sig[0] == 'B' ? Float_to_Fixed(m[i]) : (i % 4 == 0 ? 0x10000 : 0);
            EXPECT_EQ(int32_t(iccGet32(&b[t->offset + 12 + 4 * i])), want) << sig << " " << i;
        }
    }
}

// The digest recomputed here straight from the ICC's rule, independent of the writer.
Bytes iccProfileID(Bytes profile)
{
    // The three header fields left out of the digest are the flags, the rendering intent and the
    // ID itself. The profile is passed by value, so the zeros never reach the caller's bytes.
    std::fill(profile.begin() + 44, profile.begin() + 48, 0);
    std::fill(profile.begin() + 64, profile.begin() + 68, 0);
    std::fill(profile.begin() + 84, profile.begin() + 100, 0);
    Bytes md(16);
    unsigned int n = 0;
    EXPECT_EQ(EVP_Digest(profile.data(), profile.size(), md.data(), &n, EVP_md5(), nullptr), 1);
    return md;
}

TEST(MonitorProfileWriter, Version4ProfileIDIsTheMD5TheICCPrescribes)
{
    // The matrix-only form has zero-filled table entries, and these bytes count towards the digest
    // like all others.
    for (bool matrixOnly : {false, true}) {
        SCOPED_TRACE(matrixOnly ? "matrix only" : "full");
        Spec s;
        s.version4 = true;
        s.matrixOnly = matrixOnly;
        s.video = true;
        s.calibText = true;
        s.record = true;
        Written w = build(s);
        ASSERT_EQ(w.result, 0);
        const Bytes id(w.bytes.begin() + 84, w.bytes.begin() + 100);
        // An ID of zeros means that none was computed, so it is ruled out before the comparison.
        EXPECT_NE(id, Bytes(16, 0));
        EXPECT_EQ(id, iccProfileID(w.bytes));

        // Little CMS reads the same ID from the header.
        Profile p(w.bytes);
        ASSERT_TRUE(p.h);
        Bytes read(16);
        cmsGetHeaderProfileID(p.h, read.data());
        EXPECT_EQ(read, id);
    }

    // The flags and intent do not enter the digest; any other byte does.
    Spec s;
    s.version4 = true;
    Written w = build(s);
    Bytes b = w.bytes;
    uint8_t id[16], again[16];
    ASSERT_TRUE(ICC_ComputeProfileID(b.data(), b.size(), id));
    // Byte 45 lies in the flags and byte 67 in the rendering intent. The buffer also still holds
    // its stored ID, which must not influence the result either.
    b[45] = 1;
    b[67] = 3;
    ASSERT_TRUE(ICC_ComputeProfileID(b.data(), b.size(), again));
    EXPECT_EQ(std::memcmp(id, again, 16), 0);
    // The last byte of the last tag, to show that the digest runs to the very end of the profile.
    b[b.size() - 1] ^= 1;
    ASSERT_TRUE(ICC_ComputeProfileID(b.data(), b.size(), again));
    EXPECT_NE(std::memcmp(id, again, 16), 0);
}

TEST(MonitorProfileWriter, Version4ProfileIDMatchesLittleCMS)
{
    // Little CMS computes the ID over the profile as it saves it again. For the full
    // form, whose table has no empty entries, that save is our profile byte for byte
    // except for the preferred CMM and the creator, which Little CMS stamps as its
    // own ("lcms"); with those two fields the same, both digests agree.
    Spec s;
    s.version4 = true;
    s.video = true;
    s.monitor = true;
    s.calibText = true;
    s.record = true;
    Written w = build(s);
    ASSERT_EQ(w.result, 0);
    Bytes asLcms = w.bytes;
    std::memcpy(&asLcms[4], "lcms", 4);
    std::memcpy(&asLcms[80], "lcms", 4);
    uint8_t id[16];
    ASSERT_TRUE(ICC_ComputeProfileID(asLcms.data(), asLcms.size(), id));

    Profile p(w.bytes);
    ASSERT_TRUE(p.h);
    cmsUInt32Number n = 0;
    // The first call only asks for the size; the second fills a buffer of that size.
    ASSERT_TRUE(cmsSaveProfileToMem(p.h, nullptr, &n));
    Bytes saved(n);
    ASSERT_TRUE(cmsSaveProfileToMem(p.h, saved.data(), &n));
    // Has to hold before the next step, which writes into the saved bytes at a fixed offset.
    ASSERT_EQ(saved.size(), w.bytes.size());
    // Takes the 16 ID bytes out of the comparison by making them equal on both sides.
    std::memcpy(&saved[84], &asLcms[84], 16);
    EXPECT_EQ(saved, asLcms);

    ASSERT_TRUE(cmsMD5computeID(p.h));
    Bytes lcmsId(16);
    cmsGetHeaderProfileID(p.h, lcmsId.data());
    EXPECT_EQ(lcmsId, Bytes(id, id + 16));
}

TEST(MonitorProfileWriter, MD5IncrementalMatchesRFC1321)
{
    struct Case {
        std::string text;
        const char* md5;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        // Fed in uneven pieces: the digest must not depend on how the bytes arrive.
        MD5Context ctx;
        MD5Init(&ctx);
        const auto* p = reinterpret_cast<const uint8_t*>(c.text.data());
        size_t at = 0;
        // The pieces are 1, 8, 15, 22 and 29 bytes long, cut to what remains. For the 80-character
        // text the fifth piece runs from 46 to 75 and so crosses the 64-byte block boundary inside
        // a single call. The empty text makes no call at all.
        for (size_t step = 1; at < c.text.size(); step += 7) {
            const size_t n = std::min(step, c.text.size() - at);
            MD5Update(&ctx, p + at, uint32_t(n));
            at += n;
        }
        MD5Final(&ctx);
        // 32 hex digits and the closing NUL; each step overwrites the NUL of the one before.
        char hex[33] = {};
        for (int i = 0; i < 16; ++i)
            std::snprintf(hex + 2 * i, 3, "%02x", ctx.digest[i]);
        EXPECT_STREQ(hex, c.md5) << c.text;
        EXPECT_FALSE(ctx.failed);
    }
}

// Reads a private tag back the way the display code does: size first, then the bytes.
Bytes rawTag(cmsHPROFILE h, const char* sig)
{
    const auto s = cmsTagSignature(sigOf4(sig));
    // With no buffer the call only reports the size, and it returns 0 for a tag that is not there;
    // the result is then empty.
    const cmsUInt32Number n = cmsReadRawTag(h, s, nullptr, 0);
    Bytes b(n);
    if (n) {
        EXPECT_EQ(cmsReadRawTag(h, s, b.data(), n), n);
    }
    return b;
}

TEST(MonitorProfileWriter, CalibrationDataRoundTripsThroughThePrivateTags)
{
    TempDir dir;
    const std::string path = (dir.path() / "Display.icc").string();
    Spec s;
    s.version4 = true;
    s.video = true;
    s.calibText = true;
    s.target = true;
    s.record = true;
    Written w = build(s, path, &dir);
    ASSERT_EQ(w.result, 0);
    cmsHPROFILE h = cmsOpenProfileFromFile(path.c_str(), "r");
    ASSERT_TRUE(h);

    const Bytes pqor = rawTag(h, "pQOR");
    ASSERT_EQ(pqor.size(), iccPad4(8 + sizeof kCalibText));
    // The type and the four reserved bytes are compared with an explicit length, since the string
    // contains NULs.
    EXPECT_EQ(std::string(pqor.begin(), pqor.begin() + 8), std::string("text\0\0\0\0", 8));
    EXPECT_STREQ(reinterpret_cast<const char*>(&pqor[8]), kCalibText);

    const Bytes targ = rawTag(h, "targ");
    ASSERT_GT(targ.size(), 8u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&targ[8]), "CGATS.17\nNUMBER_OF_SETS 0\n");

    const Bytes pmc = rawTag(h, "pMC ");
    ASSERT_EQ(pmc.size(), kPMCTagSize);
    EXPECT_EQ(std::string(pmc.begin(), pmc.begin() + 8), std::string("pMC \0\0\0\0", 8));
    EXPECT_EQ(iccGet16(&pmc[8]), 51) << "counts are stored big-endian";
    // The monitor values begin 928 bytes into the structure, behind the tag's own 8 bytes. The
    // second one is 1000 * 1 - 7 = 993.
    EXPECT_EQ(iccGet32(&pmc[8 + 928 + 4]), 993u);
    MonCal back;
    // The tag holds the structure in big-endian order. FlipMonCal() brings it back to the
    // machine's order, after which even the floats must agree bit for bit.
    std::memcpy(&back, &pmc[8], sizeof back);
    FlipMonCal(back);
    const MonCal want = sampleCalibration();
    EXPECT_EQ(std::memcmp(&back, &want, sizeof back), 0);
    cmsCloseProfile(h);
}

TEST(MonitorProfileWriter, TextsAndTablesHandedToTheWriter)
{
    TempDir dir;
    PROF_STRUCTURE r;
    fillRecord(r, {});
    int16_t err = 1;
    ICC_MntProf_DATA writer(&r, &err);
    ASSERT_EQ(err, 0);

    // Target files: a missing one is no target, an empty one an error, both leave none.
    EXPECT_EQ(writer.mSetTarget((dir.path() / "missing.txt").c_str()), 0);
    EXPECT_EQ(r.targetText, nullptr);
    EXPECT_EQ(writer.mSetTarget(dir.write("good.txt", "A").c_str()), 0);
    EXPECT_STREQ(r.targetText, "A");
    // Comes after a good target on purpose: the refusal must also drop the former text "A", unlike
    // the calibration text below, which survives a refused call.
    EXPECT_EQ(writer.mSetTarget(dir.write("empty.txt", "").c_str()), -1);
    EXPECT_EQ(r.targetText, nullptr);
    EXPECT_EQ(writer.mSetTarget(dir.path().c_str()), 0) << "a folder cannot be read as a target";
    EXPECT_EQ(r.targetText, nullptr);

    // The calibration text is copied for its length and closed with a NUL.
    EXPECT_EQ(writer.mSetCalibTargetData("0123456789abc", 10), 0);
    // Ten characters and the NUL, so the stored length is one more than the length passed in.
    EXPECT_EQ(r.calibTargetLength, 11);
    EXPECT_STREQ(r.calibTargetText, "0123456789");
    EXPECT_EQ(writer.mSetCalibTargetData(nullptr, 4), -1);
    EXPECT_EQ(writer.mSetCalibTargetData("x", -2), -1);
    EXPECT_STREQ(r.calibTargetText, "0123456789") << "a refused text keeps the former one";

    // Video tables are copied; the monitor's table keeps its type word, the video card's never.
    std::vector<uint16_t> values;
    VideoLUT v = rampTable(values);
    v.type = 7;
    ASSERT_EQ(writer.mSetVideoLuts(v, true), 0);
    ASSERT_EQ(writer.mSetVideoLuts(v, false), 0);
    // Wiping the caller's values shows that the writer kept its own copy; the 65525 checked below
    // would otherwise read as 0.
    values.assign(values.size(), 0);
    EXPECT_EQ(r.videoLUT.type, 0xFFFF);
    EXPECT_EQ(r.monitorLUT.type, 7);
    EXPECT_EQ(static_cast<uint16_t*>(r.videoLUT.data)[2 * 256 + 255], 65535 - 10);
    VideoLUT missing = v;
    missing.data = nullptr;
    EXPECT_EQ(writer.mSetVideoLuts(missing, true), -1);

    Bytes b;
    ASSERT_EQ(writer.mBuildProfile(0, "c", false, nullptr, false, march5(), b), 0);
    const std::vector<ICCTagEntry> tags = tagsOf(b);
    EXPECT_EQ(ICC_FindTag(tags, sigOf4("targ")), nullptr);
    const ICCTagEntry* pqor = ICC_FindTag(tags, sigOf4("pQOR"));
    ASSERT_TRUE(pqor);
    EXPECT_EQ(pqor->size, 20u) << "8 + 11 bytes, padded";
    const ICCTagEntry* mogt = ICC_FindTag(tags, sigOf4("mogt"));
    ASSERT_TRUE(mogt);
    // The type word sits at offset 4 of the tag, right behind the signature.
    EXPECT_EQ(iccGet32(&b[mogt->offset + 4]), 7u);
}

TEST(MonitorProfileWriter, ProfilesLargerThanTheFormerWorkBufferAreWrittenWhole)
{
    // A big measurement target and six own 16-bit tables pass the 1,000,000 bytes
    // that the profile was once assembled in.
    TempDir dir;
    std::string target = "CGATS.17\n";
    while (target.size() < 1500000)
        target += "1 10.00 20.00 30.00 41.24 21.26 1.93\n";
    const std::string path = (dir.path() / "Big.icc").string();
    PROF_STRUCTURE r;
    Options o;
    // All four secondaries get their own data, which together with A2B0 and B2A0 makes six tables
    // of 78684 bytes. Those alone come to 472104 bytes, on top of the 1.5 million of the target.
    o.secondaryA2B = o.secondaryB2A = true;
    fillRecord(r, o);
    int16_t err = 1;
    ICC_MntProf_DATA writer(&r, &err);
    ASSERT_EQ(err, 0);
    fillColour(r, o);
    ASSERT_EQ(writer.mSetTarget(dir.write("big.txt", target).c_str()), 0);
    ASSERT_EQ(writer.mWriteProfile(path.c_str(), 0, "c", false, nullptr, true), 0);
    const std::string bytes = lumivane_test::readFile(path);
    EXPECT_GT(bytes.size(), 1500000u + 6 * 78684u);
    cmsHPROFILE h = cmsOpenProfileFromFile(path.c_str(), "r");
    ASSERT_TRUE(h);
    const Bytes targ = rawTag(h, "targ");
    // The text is stored with its NUL behind the 8-byte tag header, and the sum is padded to four.
    ASSERT_EQ(targ.size(), iccPad4(8 + uint32_t(target.size()) + 1));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&targ[8])), target);
    cmsCloseProfile(h);
}

TEST(MonitorProfileWriter, FailedWritesLeaveTheFormerProfileInPlace)
{
    TempDir dir;
    const std::string path = (dir.path() / "Display.icc").string();
    Spec good;
    good.video = true;
    // Puts a good profile at the path that the failing writes then aim at; its bytes are the
    // yardstick afterwards.
    ASSERT_EQ(build(good, path).result, 0);
    const std::string before = lumivane_test::readFile(path);
    ASSERT_FALSE(before.empty());

    // A video table of 3-byte entries is refused by its encoder.
    {
        PROF_STRUCTURE r;
        fillRecord(r, {});
        int16_t err = 1;
        ICC_MntProf_DATA writer(&r, &err);
        fillColour(r, {});
        std::vector<uint16_t> values;
        ASSERT_EQ(writer.mSetVideoLuts(rampTable(values, 3), true), 0);
        EXPECT_EQ(writer.mWriteProfile(path.c_str(), 0, "c", false, nullptr, false), kICCErrLUTEntrySize);
    }
    // A tone curve count beyond its 256-entry buffer.
    {
        PROF_STRUCTURE r;
        fillRecord(r, {});
        int16_t err = 1;
        ICC_MntProf_DATA writer(&r, &err);
        fillColour(r, {});
        // A count above 256 would make the encoder read past the curve's buffer, so the build has
        // to stop with an error.
        r.trcCount[1] = 4096;
        EXPECT_EQ(writer.mWriteProfile(path.c_str(), 0, "c", false, nullptr, false), -1);
    }
    EXPECT_EQ(lumivane_test::readFile(path), before);
    size_t files = 0;
    // Only Display.icc may be in the folder; anything else would be a leftover of one of the
    // failed writes.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 1u) << "no temporary file is left behind";

    // A folder that does not exist: nothing is written and the record is untouched.
    PROF_STRUCTURE r;
    fillRecord(r, {});
    int16_t err = 1;
    ICC_MntProf_DATA writer(&r, &err);
    fillColour(r, {});
    const std::string nowhere = (dir.path() / "no" / "Display.icc").string();
    // The result 1 sets this apart from the errors of the encoders. The white still being 120
    // shows that the failure comes before the build starts to change the record.
    EXPECT_EQ(writer.mWriteProfile(nowhere.c_str(), 0, "c", false, nullptr, false), 1);
    EXPECT_EQ(r.white.Y, 120.0f);
    EXPECT_FALSE(fs::exists(nowhere));
}

TEST(MonitorProfileWriter, ProfilePaths)
{
    // A bare name goes into the user's profile folder, created on first use.
    std::string path;
    // The last argument decides whether a bare name is placed in the profile folder; with false,
    // as further down, the name comes back as it was given.
    EXPECT_EQ(Create_ICC_File(path, "Display.icc", 0, true), 0);
    EXPECT_EQ(path, (ProfileFolderRoot::profiles() / "Display.icc").string());
    // This path ends in a slash, so a file name can be appended to it directly.
    EXPECT_EQ(std::string(getProfilePath()), ProfileFolderRoot::profiles().string() + "/");
    EXPECT_TRUE(fs::is_directory(ProfileFolderRoot::profiles()));
    EXPECT_EQ(Create_ICC_File(path, "Display.icc", 0, false), 0);
    EXPECT_EQ(path, "Display.icc");
    // An empty name and one of 1100 characters are both refused with 1.
    EXPECT_EQ(Create_ICC_File(path, "", 0, true), 1);
    EXPECT_EQ(Create_ICC_File(path, std::string(1100, 'a').c_str(), 0, true), 1);

    PROF_STRUCTURE r;
    fillRecord(r, {});
    int16_t err = 1;
    {
        ICC_MntProf_DATA writer(&r, &err);
        fillColour(r, {});
        ASSERT_EQ(writer.mWriteProfile("Bare Name.icc", 0, "c", true, nullptr, false), 0);
    }
    const fs::path written = ProfileFolderRoot::profiles() / "Bare Name.icc";
    ASSERT_TRUE(fs::exists(written));
    const std::string b = lumivane_test::readFile(written);
    // The size in the first four header bytes must match the file, which shows that it was written
    // to its end.
    EXPECT_EQ(b.size(), iccGet32(reinterpret_cast<const uint8_t*>(b.data())));
}

// The hook has no argument through which to hand back results, so it leaves them here for the test
// to read.
int gInjected = 0;
ICC_MntProf_DATA* gInjectedWriter = nullptr;
bool injectHook(ICC_MntProf_DATA* writer, float* data)
{
    ++gInjected;
    gInjectedWriter = writer;
    EXPECT_EQ(data, nullptr);
    EXPECT_FLOAT_EQ(writer->mData->white.Y, 1.0f) << "called once the white is D50";
    // False is returned although the build is expected to succeed, which shows that the answer has
    // no effect.
    return false;
}

TEST(MonitorProfileWriter, InjectCallbackIsCalledOncePerWrite)
{
    PROF_STRUCTURE r;
    fillRecord(r, {});
    int16_t err = 1;
    ICC_MntProf_DATA writer(&r, &err);
    EXPECT_EQ(writer.mInjectCallback, nullptr);
    fillColour(r, {});
    writer.mInjectCallback = injectHook;
    Bytes b;
    ASSERT_EQ(writer.mBuildProfile(0, "c", false, nullptr, false, march5(), b), 0) << "its answer is ignored";
    EXPECT_EQ(gInjected, 1);
    EXPECT_EQ(gInjectedWriter, &writer);
}

TEST(MonitorProfileWriter, AdjustLightnessLiftsTheFirstPCSToDeviceCurve)
{
    for (uint32_t type : {iccSig("mft2"), iccSig("mft1")}) {
        const bool lut8 = type == iccSig("mft1");
        SCOPED_TRACE(lut8 ? "mft1" : "mft2");
        PROF_STRUCTURE r;
        Options o;
        // Must be set before the writer is constructed, because the type decides how many entries
        // an input curve has and how wide they are.
        o.lutType = type;
        fillRecord(r, o);
        int16_t err = 1;
        ICC_MntProf_DATA writer(&r, &err);
        ASSERT_EQ(err, 0);
        const int n = lut8 ? 256 : 4096;
        // Reads one entry of a B2A0 input curve at either width. The table is held as bytes, so a
        // 16-bit entry is copied out instead of being read through a cast pointer.
        auto entry = [&](int ch, int i) -> int {
            const uint8_t* c = r.B2A0.inputTables[ch];
            if (lut8)
                return c[i];
            uint16_t v;
            std::memcpy(&v, c + 2 * i, 2);
            return v;
        };
        const int top = lut8 ? 255 : 65535;
        EXPECT_EQ(entry(0, n - 1), top);
        // The product is taken before the division, as (n / 2) / (n - 1) would be 0 in integers.
        // For 16 bits this is 2048 * 65535 / 4095 = 32775, for 8 bits 128.
        EXPECT_EQ(entry(0, n / 2), (n / 2) * top / (n - 1)) << "identity before";

        // Lightness 20 is held at 15: the curve starts at 0 and passes output 15% at
        // input 26.09% (k = 13.043478 before the output scale starts at -15).
        LABCol lab{20.0f, 0.0f, 0.0f};
        XYZCol black;
        Lab2XYZ(lab, &black);
        ASSERT_EQ(writer.mAdjustLightness(black, {96.42f, 100.0f, 82.49f}), 0);
        EXPECT_NEAR(entry(0, 0), 0, top * 0.01);
        // For the 16-bit table this is entry 1068, where about 9830 is expected; for the 8-bit
        // table it is entry 67 with about 38. The tolerance is 1 % of the output range.
        EXPECT_NEAR(entry(0, int(std::lround(0.26086956 * (n - 1)))), 0.15 * top, top * 0.01);
        EXPECT_NEAR(entry(0, n - 1), top, top * 0.01);
        EXPECT_LT(entry(0, n / 8), n / 8 * top / (n - 1)) << "darker than identity in the shadows";
        EXPECT_EQ(entry(1, n / 2), (n / 2) * top / (n - 1)) << "only the first curve changes";
    }
}

// A written profile edited in memory: the calibration text reads back, and the tables
// the writer stores once for several tags (B2A1 and B2A2 are B2A0) survive the edits.
TEST(MonitorProfileWriter, EditedInMemoryKeepsSharedTablesAndTheCalibrationText)
{
    TempDir dir;
    const std::string path = (dir.path() / "Display.icc").string();
    Spec s;
    s.video = true;
    s.calibText = true;
    Written w = build(s, path, &dir);
    ASSERT_EQ(w.result, 0);
    auto fileBytes = [](const std::string& p) {
        const std::string raw = lumivane_test::readFile(p);
        return Bytes(raw.begin(), raw.end());
    };
    const Bytes before = fileBytes(path);
    const std::vector<ICCTagEntry> t0 = tagsOf(before);
    // Confirms the starting point: if the two tags did not share data, the edits below would prove
    // nothing about sharing.
    ASSERT_EQ(ICC_FindTag(t0, sigOf4("B2A1"))->offset, ICC_FindTag(t0, sigOf4("B2A0"))->offset);
    auto bytesOf = [](const Bytes& p, const char* sig) {
        // The table needs a name of its own, because the entry found in it is a pointer into this
        // vector.
        const std::vector<ICCTagEntry> t = tagsOf(p);
        const ICCTagEntry* e = ICC_FindTag(t, sigOf4(sig));
        return e ? Bytes(p.begin() + e->offset, p.begin() + e->offset + e->size) : Bytes();
    };

    lcms_direct d;
    ASSERT_TRUE(d.read(path.c_str()));
    std::map<std::string, std::string> values;
    ASSERT_TRUE(d.getPQORContent(values));
    const std::map<std::string, std::string> expected = {
        {"DisplayName", "Test"}, {"TargetWhite", "6500"}, {"TargetGamma", "2.20"}, {"MeasuredDeltaE", "0.42"}};
    EXPECT_EQ(values, expected);

    // A longer description, then a table of its own for B2A1.
    ASSERT_TRUE(d.setProfileDesc("Lumivane Test Display, renamed after calibration"));
    // Loads the file as just rewritten, so that the next edit starts from the new offsets.
    ASSERT_TRUE(d.read(path.c_str()));
    // Just a type signature and the reserved bytes. That is no usable table, but it is enough to
    // tell B2A1 from the data it shared until now.
    const Bytes small = {'m', 'f', 't', '2', 0, 0, 0, 0};
    ASSERT_TRUE(d.resizeTagAndWrite(sigOf4("B2A1"), small.data(), uint32_t(small.size())));
    const Bytes after = fileBytes(path);
    EXPECT_EQ(bytesOf(after, "B2A1"), small);
    // B2A2 matters most here: it must still show the full B2A0 data after B2A1 has been given its
    // own.
    for (const char* sig : {"B2A0", "B2A2", "A2B0", "gamt", "vcgt", "pQOR", "rTRC", "chad"})
        EXPECT_EQ(bytesOf(after, sig), bytesOf(before, sig)) << sig;
    cmsHPROFILE h = cmsOpenProfileFromFile(path.c_str(), "r");
    ASSERT_TRUE(h);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    // The perceptual intent goes through B2A0, so the stub now in B2A1 is not used.
    cmsHTRANSFORM toRgb = cmsCreateTransform(lab, TYPE_Lab_DBL, h, TYPE_RGB_16, INTENT_PERCEPTUAL, 0);
    ASSERT_TRUE(toRgb);
    const cmsCIELab grey{50, 0, 0};
    uint16_t rgb[3];
    cmsDoTransform(toRgb, &grey, rgb, 1);
    // A neutral Lab colour must come out as nearly equal red, green and blue; 1200 is a little
    // under 2 % of the range. A table read from a wrong offset would hardly give a grey.
    EXPECT_NEAR(rgb[0], rgb[1], 1200);
    EXPECT_NEAR(rgb[1], rgb[2], 1200);
    cmsDeleteTransform(toRgb);
    cmsCloseProfile(lab);
    cmsCloseProfile(h);
}

} // namespace
