// The engine's display profile: the profile-details file, the look-up tables for known
// inputs, the calibration record kept and restored, and whole profiles as Little CMS
// reads them.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Profiling/monProfile.h"
#include "QOR_CalSDK/MonitorCalibration.h"
#include "calibrationBench.h"
#include "support/colourOracle.h"
#include "support/testSupport.h"

using lumivane_test::TempDir;

namespace {

// A CLUT of three inputs, a grid of 17, with its own buffers.
struct Table {
    Table(bool lut16, int outputs)
    {
        clut.type = lut16 ? 0x6D667432 : 0x6D667431; // "mft2", "mft1"
        clut.inputChannels = 3;
        clut.outputChannels = int16_t(outputs);
        clut.gridPoints = 17;
        clut.inputTableSize = clut.outputTableSize = lut16 ? 8192 : 256;
        clut.gridDataSize = uint64_t(17 * 17 * 17 * outputs * (lut16 ? 2 : 1));
        grid.assign(clut.gridDataSize, 0xAB);
        clut.gridData = grid.data();
        for (int c = 0; c < 3; ++c) {
            curves[c].assign(size_t(clut.inputTableSize), 0);
            curvePtr[c] = curves[c].data();
        }
        clut.inputTables = curvePtr;
    }
    ~Table() { clut.inputTables = nullptr; }
    // Output o of grid point (i, j, k).
    int at(int i, int j, int k, int o) const
    {
        const size_t index = size_t(((i * 17 + j) * 17 + k) * clut.outputChannels + o);
        if (clut.type == 0x6D667432) {
            uint16_t v;
            std::memcpy(&v, grid.data() + 2 * index, 2);
            return v;
        }
        return grid[index];
    }
    CLUT clut;
    std::vector<uint8_t> grid;
    std::vector<uint8_t> curves[3];
    uint8_t* curvePtr[3] = {};
};

// Primaries of the D50 white alone: red is X, green Y, blue Z.
const float kAxes[9] = {0.9642f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.8249f};
const float kAxesInverse[9] = {1.0f / 0.9642f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f / 0.8249f};

// What a calibration leaves the engine of the bench's display: its primaries, white and
// black measured.
void measureDisplay(MonCalib& engine, calbench::Bench& bench)
{
    const auto& p = bench.mDisplay.params();
    engine.fRedXYZ = bench.read(255, 0, 0);
    engine.fGreenXYZ = bench.read(0, 255, 0);
    engine.fBlueXYZ = bench.read(0, 0, 255);
    engine.fBlackXYZ = engine.fGrayBlackXYZ = bench.read(0, 0, 0);
    const float* xy[3] = {p.red, p.green, p.blue};
    for (int i = 0; i < 3; ++i)
        engine.fPrimariesxy[i] = {xy[i][0], xy[i][1]};
    engine.fWhiteForConv = engine.fMaxWhite = bench.read(255, 255, 255);
    engine.fProfileWhitexy = engine.fTargetWhitexy = {p.white[0], p.white[1]};
}

// The display measured, and the engine ready to build its profile for gamma 2.2, with or
// without the relative black.
void readyToProfile(MonCalib& engine, calbench::Bench& bench, bool relativeBlack)
{
    measureDisplay(engine, bench);
    engine.fRelativeBlack = relativeBlack;
    engine.fGamma = 2.2f;
    engine.fProfileReady = true;
}

// An engine with the bench's display measured, ready to build its profiles into a folder
// of its own, quietly.
struct ReadyEngine {
    explicit ReadyEngine(bool relativeBlack) { readyToProfile(engine, bench, relativeBlack); }
    std::string path(const char* name) const { return (dir.path() / name).string(); }
    // The engine's answer to building the profile at path with the options.
    int create(const std::string& at, uint16_t options)
    {
        return engine.mCreateProfile(at.c_str(), 0x4C554D56, "(c) test", nullptr, nullptr, options, "Test");
    }

    TempDir dir;
    calbench::Bench bench;
    calbench::QuietOutput quiet;
    MonCalib engine{"display", nullptr, nullptr, nullptr};
};

} // namespace

TEST(MonCalibProfile, ProfileDetailsFile)
{
    struct Case {
        const char* what;
        std::string text; // empty: no file
        int16_t result;
        std::string copyright;
        uint32_t creator;
    } const cases[] = {
        {"missing", "", 1, "unchanged", 0x11111111},
        {"empty", std::string("\0", 0), 1, "unchanged", 0x11111111},
        {"outside a data block", "COPYRIGHT\tNot this\nPROFCREATOR abcd\n", 0, "unchanged", 0x11111111},
        {"two lines run together",
         "BEGIN_DATA\n# note\nCOPYRIGHT\tLumivane \nCOPYRIGHT\tworks\nPROFCREATOR abcd\nEND_DATA\n", 0,
         "Lumivane works", 0x61626364},
        {"CR line ends", "BEGIN_DATA\rCOPYRIGHT,\tOne\rEND_DATA\r", 0, "One", 0x11111111},
        {"block left open", "BEGIN_DATA\nCOPYRIGHT\tOpen\n", 1, "Open", 0x11111111},
        {"too long a copyright", "BEGIN_DATA\nCOPYRIGHT\t" + std::string(400, 'c') + "\nEND_DATA\n", 0,
         std::string(255, 'c'), 0x11111111},
        {"too large a file", "BEGIN_DATA\n" + std::string(256000, '#') + "\nEND_DATA\n", 1, "unchanged", 0x11111111},
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (!c.text.empty() || std::string(c.what) == "empty")
            dir.write("ProfDetails.txt", c.text);
        const std::string points = (dir.path() / "Support" / "DisplayControl.CIE").string();
        MonCalib engine("display", nullptr, points.c_str(), nullptr);
        char copyright[256] = "unchanged";
        uint32_t creator = 0x11111111;
        EXPECT_EQ(engine.mReadProfDetails(copyright, &creator), c.result) << c.what;
        EXPECT_EQ(std::string(copyright), c.copyright) << c.what;
        EXPECT_EQ(creator, c.creator) << c.what;
    }
}

TEST(MonCalibProfile, DeviceToConnectionTables)
{
    const XYZCol d50 = kD50White;
    // lut8 XYZ: the white at about half scale, 200 and above at the top.
    {
        Table t(false, 3);
        ComputeA2Bx(&t.clut, 1.0f, kAxes, &d50, false, false, 0x58595A20);
        EXPECT_EQ(t.at(16, 16, 16, 0), int(96.42 * 255 / 200));
        EXPECT_EQ(t.at(16, 16, 16, 1), 127);
        EXPECT_EQ(t.at(16, 16, 16, 2), int(82.49 * 255 / 200));
        EXPECT_EQ(t.at(0, 0, 0, 1), 0);
        EXPECT_EQ(t.at(8, 0, 0, 0), int(96.42 * 0.5 * 255 / 200)); // gamma 1: half the red
        const float bright[9] = {2.5f, 0, 0, 0, 2.5f, 0, 0, 0, 2.5f};
        ComputeA2Bx(&t.clut, 1.0f, bright, &d50, false, false, 0x58595A20);
        EXPECT_EQ(t.at(16, 16, 16, 1), 255);
    }
    // lut16 Lab: the legacy encoding, lightness 100 at 0xFF00, neutral a* and b* at 32768,
    // a* of -128 at 0.
    {
        Table t(true, 3);
        ComputeA2Bx(&t.clut, 2.2f, kAxes, &d50, true, false, 0x4C616220);
        EXPECT_EQ(t.at(16, 16, 16, 0), 0xFF00);
        EXPECT_NEAR(t.at(16, 16, 16, 1), 32768, 1);
        EXPECT_NEAR(t.at(16, 16, 16, 2), 32768, 1);
        EXPECT_NEAR(t.at(8, 8, 8, 1), 32768, 1);
        EXPECT_EQ(t.at(0, 16, 0, 1), 0); // green alone: far below a* -128
        EXPECT_NEAR(t.at(0, 0, 0, 0), 0, 1);
        // Lightness input: mid grid is L* 50 of the white.
        ComputeA2Bx(&t.clut, 1.0f, kAxes, &d50, true, true, 0x4C616220);
        EXPECT_NEAR(t.at(8, 8, 8, 0), 50.0 * 65280.0 / 100.0, 2.0);
    }
}

TEST(MonCalibProfile, ConnectionToDeviceAndGamutTables)
{
    const XYZCol d50 = kD50White;
    Table t(false, 3);
    ComputeB2Ax(&t.clut, 2.2f, kAxesInverse, false, &d50, false, false, 0x58595A20);
    // Input curves: the inverse gamma; grid: the identity.
    EXPECT_EQ(t.curves[0][0], 0);
    EXPECT_EQ(t.curves[0][255], 255);
    EXPECT_EQ(t.curves[1][128], int(std::pow(128.0 / 255.0, 1.0 / 2.2) * 255.0));
    EXPECT_EQ(t.at(8, 8, 8, 0), 127);
    EXPECT_EQ(t.at(16, 0, 4, 2), int(25.0 * 2.55));
    // A narrow display with the gamut alarm: what it cannot show becomes full green.
    const float narrow[9] = {2.0f, 0, 0, 0, 2.0f, 0, 0, 0, 2.0f}; // inverse of half the axes
    ComputeB2Ax(&t.clut, 2.2f, narrow, true, &d50, false, false, 0x58595A20);
    EXPECT_EQ(t.at(4, 4, 4, 0), int(25.0 * 2.55)); // inside: 0.25 * 2 = 0.5
    EXPECT_EQ(t.at(12, 12, 12, 0), 0);             // 0.75 * 2 > 1
    EXPECT_EQ(t.at(12, 12, 12, 1), 255);
    EXPECT_EQ(t.at(12, 12, 12, 2), 0);

    // Gamut table of an sRGB-like display: neutral ends are outside, mid neutral inside.
    const xyColor primaries[3] = {{0.64f, 0.33f}, {0.30f, 0.60f}, {0.15f, 0.06f}};
    float M[9];
    XYZCol white{};
    CalcMonMatrix(primaries, xyColor{0.3457f, 0.3585f}, M, &white);
    // The inverse row by row through the model's own inversion.
    int16_t err = 0;
    PolyData poly(1, &err);
    MATRIX* inv = MatrixAllocate(3, 3, &err);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            inv->data[r][c] = M[3 * c + r];
    ASSERT_EQ(poly.mGetInverseMatrix(inv), 0);
    float Minv[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            Minv[3 * r + c] = float(inv->data[r][c]);
    MatrixDispose(inv);
    Table g(false, 1);
    ComputeGamut(&g.clut, 1.0f, M, Minv, &white, false, false);
    EXPECT_EQ(g.at(0, 8, 8, 0), 255);  // L* 0, neutral
    EXPECT_EQ(g.at(16, 8, 8, 0), 255); // L* 100, neutral
    EXPECT_EQ(g.at(8, 8, 8, 0), 0);    // L* 50, neutral
    EXPECT_EQ(g.at(8, 0, 0, 0), 255);  // a* -128, b* -128: far outside
}

TEST(MonCalibProfile, CalibrationRecordKeptAndRestored)
{
    calbench::Bench bench;
    calbench::QuietOutput quiet;
    MonCalib a("display", nullptr, nullptr, nullptr);
    a.fPlugin = &bench.mMonitor;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 5; ++i)
            a.fMonCurves[c]->mPointY[i] = float(i * 25) * (0.9f + 0.03f * float(c));
    a.fMonCurves[2]->mOutScaleMax = 96.0f;
    a.fLumCurve->mNumPoints = 3;
    const float lumX[3] = {0, 50, 100}, lumY[3] = {0, 40, 100};
    for (int i = 0; i < 3; ++i) {
        a.fLumCurve->mPointX[i] = lumX[i];
        a.fLumCurve->mPointY[i] = lumY[i];
    }
    a.fGamma = 2.2f;
    a.fTargetWhitexy = {0.3127f, 0.3290f};
    a.fWhiteForConv = {90.0f, 120.0f, 100.0f};
    bench.mMonitor.mGains = {0.9f, 0.8f, 0.7f};

    MonCal record{};
    CalibTargetData target{};
    a.mGetPrefs(&record, &target);
    EXPECT_EQ(record.lumCount, 3);
    EXPECT_EQ(record.curveCount, 5);
    EXPECT_FLOAT_EQ(record.curveY[1][4], 93.0f); // unscaled by the end point
    EXPECT_EQ(record.monitorValues[kMonCalGreenGain], int32_t(std::lround(0.8f * 65535.0f)));
    EXPECT_NEAR(target.whiteAfterCalibY, 120.0f, 1e-4);
    EXPECT_NEAR(target.whiteAfterCalibX / (target.whiteAfterCalibX + 120.0f + target.whiteAfterCalibZ), 0.3127f, 1e-5);
    EXPECT_FLOAT_EQ(target.whiteGammaValue, 2.2f);
    EXPECT_FLOAT_EQ(target.whiteOriginB, 96.0f);

    // A second engine resumes from the record: same points, white and gamma.
    MonCalib b("display", nullptr, nullptr, nullptr);
    b.fPlugin = &bench.mMonitor;
    ASSERT_EQ(b.mSetPrefs(nullptr, &record, &target, nullptr), 0);
    EXPECT_FLOAT_EQ(b.fGamma, 2.2f);
    EXPECT_NEAR(b.fWhiteForConv.Y, 120.0f, 1e-4);
    MonCal again{};
    CalibTargetData target2{};
    b.mGetPrefs(&again, &target2);
    EXPECT_EQ(std::memcmp(&again, &record, sizeof record), 0);

    // An empty record changes nothing; a hostile count reads no further than the record.
    MonCal empty{};
    EXPECT_EQ(b.mSetPrefs(nullptr, &empty, &target, nullptr), 0);
    EXPECT_EQ(b.fLumCurve->mNumPoints, 3);
    MonCal hostile = record;
    hostile.lumCount = 30000;
    hostile.curveCount = -5;
    EXPECT_EQ(b.mSetPrefs(nullptr, &hostile, &target, nullptr), 0);
    EXPECT_EQ(b.fLumCurve->mNumPoints, kMonCalLumPoints);
    EXPECT_EQ(b.fMonCurves[0]->mNumPoints, 0);

    // A monitor that keeps its own tables: the engine's curves become plain ones.
    bench.mMonitor.mSpecialFeatures = 0x8;
    MonCal plain{};
    a.mGetPrefs(&plain, nullptr);
    EXPECT_EQ(a.fLumCurve->mNumPoints, 5);
    EXPECT_FLOAT_EQ(a.fMonCurves[1]->mPointY[4], 100.0f);
}

TEST(MonCalibProfile, BuiltProfileOpensInLittleCMS)
{
    struct Case {
        const char* what;
        uint16_t options;
        bool relativeBlack;
        bool lightness;
    } const cases[] = {
        {"Lab, 16-bit, adapted, version 4", kProfOptLabPCS | kProfOptChromaticAdapt | kProfOptVersion4, true, false},
        {"XYZ, 8-bit, gamut alarm, absolute black", kProfOpt8BitTables | kProfOptGamutAlarm, false, false},
        {"Lab, lightness, matrix only", kProfOptLabPCS | kProfOptMatrixOnly, true, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        calbench::Bench bench;
        calbench::QuietOutput quiet;
        MonCalib engine("display", nullptr, nullptr, nullptr);
        // What a calibration leaves: primaries, white and black measured, a video table.
        measureDisplay(engine, bench);
        engine.fRelativeBlack = c.relativeBlack;
        engine.mSetLightnessCalibration(c.lightness);
        engine.fGamma = 2.2f;
        // The video table: 16-bit entries, or 8-bit ones for the 8-bit profile.
        const bool vcgt8 = c.options & kProfOpt8BitTables;
        std::vector<uint16_t> entries16(768);
        std::vector<uint8_t> entries8(768);
        for (int ch = 0; ch < 3; ++ch)
            for (int i = 0; i < 256; ++i) {
                entries16[size_t(ch * 256 + i)] = uint16_t(i * (250 - 10 * ch));
                entries8[size_t(ch * 256 + i)] = uint8_t(i * (250 - 10 * ch) / 255);
            }
        VideoLUT vcgt;
        vcgt.channels = 3;
        vcgt.entries = 256;
        vcgt.bytesPerEntry = vcgt8 ? 1 : 2;
        vcgt.type = 0;
        vcgt.data = vcgt8 ? static_cast<void*>(entries8.data()) : static_cast<void*>(entries16.data());
        engine.fVideoLUT = &vcgt;
        MonCal record{};
        record.lumCount = 2;
        record.curveCount = 3;
        record.curveY[0][2] = 97.5f;
        record.monitorValues[kMonCalContrast] = 4242;
        CalibTargetData target{};
        std::snprintf(target.displayName, sizeof target.displayName, "Simulated");
        const std::string path = (dir.path() / "display.icc").string();

        EXPECT_EQ(engine.mCreateProfile(path.c_str(), 0x4C554D56, "(c) test", &record, &target, c.options, "Test"),
                  kMonCalErrMissing)
            << "built without the measurements";
        engine.fProfileReady = true;
        ASSERT_EQ(engine.mCreateProfile(path.c_str(), 0x4C554D56, "(c) test", &record, &target, c.options, "Test"), 0)
            << c.what;
        engine.fVideoLUT = nullptr;

        cmsHPROFILE h = cmsOpenProfileFromFile(path.c_str(), "r");
        ASSERT_NE(h, nullptr) << c.what;
        EXPECT_EQ(cmsGetDeviceClass(h), cmsSigDisplayClass);
        EXPECT_EQ(cmsGetColorSpace(h), cmsSigRgbData);
        const bool matrixOnly = c.options & kProfOptMatrixOnly;
        EXPECT_EQ(cmsGetPCS(h), (c.options & kProfOptLabPCS) && !matrixOnly ? cmsSigLabData : cmsSigXYZData);
        for (cmsTagSignature tag :
             {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag, cmsSigRedTRCTag, cmsSigGreenTRCTag,
              cmsSigBlueTRCTag, cmsSigMediaWhitePointTag, cmsSigVcgtTag, cmsSigCopyrightTag})
            EXPECT_TRUE(cmsIsTag(h, tag)) << c.what << " " << std::hex << tag;
        EXPECT_EQ(bool(cmsIsTag(h, cmsSigAToB0Tag)), !matrixOnly) << c.what;
        if (!matrixOnly) {
            // A2B1 is a table of its own only with a relative black; otherwise the writer
            // lets it share A2B0's data.
            const cmsUInt32Number a2b0 = cmsReadRawTag(h, cmsSigAToB0Tag, nullptr, 0);
            std::vector<uint8_t> t0(a2b0), t1(cmsReadRawTag(h, cmsSigAToB1Tag, nullptr, 0));
            cmsReadRawTag(h, cmsSigAToB0Tag, t0.data(), cmsUInt32Number(t0.size()));
            cmsReadRawTag(h, cmsSigAToB1Tag, t1.data(), cmsUInt32Number(t1.size()));
            EXPECT_EQ(t0 != t1, c.relativeBlack) << c.what;
        }
        EXPECT_TRUE(cmsIsTag(h, cmsTagSignature(0x704D4320))) << c.what; // "pMC "
        EXPECT_TRUE(cmsIsTag(h, cmsTagSignature(0x70514F52))) << c.what; // "pQOR"

        // The record travels big-endian after an 8-byte header.
        std::vector<uint8_t> raw(8 + sizeof(MonCal));
        ASSERT_EQ(cmsReadRawTag(h, cmsTagSignature(0x704D4320), raw.data(), cmsUInt32Number(raw.size())), raw.size());
        MonCal stored{};
        std::memcpy(&stored, raw.data() + 8, sizeof stored);
        FlipMonCal(stored);
        EXPECT_EQ(std::memcmp(&stored, &record, sizeof record), 0) << c.what;

        // The video table as loaded.
        auto** vcgtCurves = static_cast<cmsToneCurve**>(cmsReadTag(h, cmsSigVcgtTag));
        ASSERT_NE(vcgtCurves, nullptr);
        for (int ch = 0; ch < 3; ++ch) {
            const int top = vcgt8 ? (250 - 10 * ch) * 257 : 255 * (250 - 10 * ch);
            EXPECT_NEAR(cmsEvalToneCurve16(vcgtCurves[ch], 65535), top, 2) << c.what << " " << ch;
            EXPECT_NEAR(cmsEvalToneCurve16(vcgtCurves[ch], 0), 0, 2) << c.what << " " << ch;
        }

        // Colorants: with the adaptation they add up to D50; without it their chromaticities
        // are the display's.
        const auto* red = static_cast<cmsCIEXYZ*>(cmsReadTag(h, cmsSigRedColorantTag));
        const auto* green = static_cast<cmsCIEXYZ*>(cmsReadTag(h, cmsSigGreenColorantTag));
        const auto* blue = static_cast<cmsCIEXYZ*>(cmsReadTag(h, cmsSigBlueColorantTag));
        ASSERT_TRUE(red && green && blue);
        if (c.options & kProfOptChromaticAdapt) {
            EXPECT_NEAR(red->X + green->X + blue->X, 0.9642, 0.002) << c.what;
            EXPECT_NEAR(red->Y + green->Y + blue->Y, 1.0, 0.002) << c.what;
            EXPECT_NEAR(red->Z + green->Z + blue->Z, 0.8249, 0.002) << c.what;
        } else {
            const auto& p = bench.mDisplay.params();
            EXPECT_NEAR(red->X / (red->X + red->Y + red->Z), p.red[0], 0.003) << c.what;
            EXPECT_NEAR(green->Y / (green->X + green->Y + green->Z), p.green[1], 0.003) << c.what;
        }
        // The profile's white maps to the PCS white whichever way it is read.
        cmsHPROFILE xyz = cmsCreateXYZProfile();
        cmsHTRANSFORM toXYZ = cmsCreateTransform(h, TYPE_RGB_16, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
        ASSERT_NE(toXYZ, nullptr) << c.what;
        const uint16_t whiteRGB[3] = {65535, 65535, 65535};
        cmsCIEXYZ out{};
        cmsDoTransform(toXYZ, whiteRGB, &out, 1);
        EXPECT_NEAR(out.Y, 1.0, 0.02) << c.what;
        EXPECT_NEAR(out.X, 0.9642, 0.02) << c.what;
        cmsDeleteTransform(toXYZ);
        cmsCloseProfile(xyz);
        cmsCloseProfile(h);
    }
}

// The tables of a display profile tell the same display as its colorants and tone curves,
// down to the darkest colours, in every form a calibration may ask for; with a relative
// black both add the display's black as light adds (black at the black's own lightness,
// the white kept, mid-tones barely lifted).
TEST(MonCalibProfile, TablesPredictTheDisplayAsTheMatrixDoes)
{
    struct Case {
        const char* what;
        uint16_t options;
        bool relativeBlack;
    } const cases[] = {
        {"XYZ, 16-bit", kProfOptChromaticAdapt, false},
        {"XYZ, 8-bit asked", kProfOptChromaticAdapt | kProfOpt8BitTables, false},
        {"Lab, 16-bit", kProfOptChromaticAdapt | kProfOptLabPCS, false},
        {"XYZ, 16-bit, relative black", kProfOptChromaticAdapt, true},
        {"Lab, 16-bit, relative black", kProfOptChromaticAdapt | kProfOptLabPCS, true},
    };
    // Greys from black up in the shadows and beyond, and colours with a dark channel.
    std::vector<std::array<float, 3>> patches;
    for (float v : {0.0f, 2.0f, 5.0f, 10.0f, 16.0f, 24.0f, 40.0f, 64.0f, 128.0f, 200.0f, 255.0f})
        patches.push_back({v, v, v});
    for (float r : {0.0f, 10.0f, 70.0f, 250.0f})
        for (float g : {10.0f, 130.0f})
            for (float b : {5.0f, 190.0f})
                patches.push_back({r, g, b});
    for (const Case& c : cases) {
        ReadyEngine ready(c.relativeBlack);
        // The black's share of the white, as measured.
        const double blackY = double(ready.engine.fBlackXYZ.Y) / double(ready.engine.fWhiteForConv.Y);
        const std::string path = ready.path("display.icc");
        ASSERT_EQ(ready.create(path, c.options), 0) << c.what;
        // The same readings without the black: the display's colours before the lift.
        ready.engine.fRelativeBlack = false;
        const std::string barePath = ready.path("bare.icc");
        ASSERT_EQ(ready.create(barePath, c.options), 0) << c.what;
        cmsHPROFILE tables = cmsOpenProfileFromFile(path.c_str(), "r");
        cmsHPROFILE matrix = cmsOpenProfileFromFile(path.c_str(), "r");
        cmsHPROFILE bare = cmsOpenProfileFromFile(barePath.c_str(), "r");
        ASSERT_TRUE(tables && matrix && bare) << c.what;
        ASSERT_TRUE(cmsIsTag(tables, cmsSigAToB1Tag)) << c.what;
        for (cmsTagSignature table : {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag}) {
            cmsWriteTag(matrix, table, nullptr);
            cmsWriteTag(bare, table, nullptr);
        }
        {
            const lumivane_test::LabOracle throughBare(bare, TYPE_RGB_FLT, INTENT_RELATIVE_COLORIMETRIC,
                                                       cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
            const lumivane_test::LabOracle throughTables(tables, TYPE_RGB_FLT, INTENT_RELATIVE_COLORIMETRIC,
                                                         cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
            const lumivane_test::LabOracle throughMatrix(matrix, TYPE_RGB_FLT, INTENT_RELATIVE_COLORIMETRIC,
                                                         cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
            ASSERT_TRUE(throughTables && throughMatrix) << c.what;
            const double blackL = blackY > 0.008856 ? 116.0 * std::cbrt(blackY) - 16.0 : 903.3 * blackY;
            for (const auto& p : patches) {
                const float in[3] = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
                const cmsCIELab table = throughTables.lab(in);
                const cmsCIELab model = throughMatrix.lab(in);
                EXPECT_LT(lumivane_test::deltaE2000(table, model), 0.5)
                    << c.what << " at " << p[0] << "," << p[1] << "," << p[2] << ": table L* " << table.L
                    << ", colorants and curves L* " << model.L;
                if (!c.relativeBlack)
                    continue;
                // The black lifts the colour's luminance by its share of the white.
                const cmsCIELab before = throughBare.lab(in);
                cmsCIEXYZ xyz;
                cmsLab2XYZ(cmsD50_XYZ(), &xyz, &before);
                const double lifted = blackY + xyz.Y * (1.0 - blackY);
                const double expectedL = lifted > 0.008856 ? 116.0 * std::cbrt(lifted) - 16.0 : 903.3 * lifted;
                EXPECT_NEAR(table.L, expectedL, 0.5) << c.what << " at " << p[0] << "," << p[1] << "," << p[2];
                EXPECT_NEAR(model.L, expectedL, 0.5) << c.what << " at " << p[0] << "," << p[1] << "," << p[2];
            }
            if (c.relativeBlack) {
                const float black[3] = {0, 0, 0}, white[3] = {1, 1, 1};
                EXPECT_NEAR(throughTables.lab(black).L, blackL, 0.3) << c.what;
                EXPECT_NEAR(throughMatrix.lab(black).L, blackL, 0.3) << c.what;
                EXPECT_NEAR(throughTables.lab(white).L, 100.0, 0.5) << c.what;
                EXPECT_NEAR(throughMatrix.lab(white).L, 100.0, 0.5) << c.what;
            }
        }
        cmsCloseProfile(tables);
        cmsCloseProfile(matrix);
        cmsCloseProfile(bare);
    }
}

// A Lab table keeps the lightness scale of its colorants and curves: 16-bit tables hold Lab
// with lightness 100 at 0xFF00, so a table written on the full 16-bit scale reads every
// lightness 0.4 % high (the white at 100.39, a mid grey 0.2 too light) in every reader.
TEST(MonCalibProfile, LabTablesKeepTheLightnessScale)
{
    struct Case {
        const char* what;
        bool relativeBlack;
        double tolerance; // between the grid's nodes the lifted greys bend a little
    } const cases[] = {
        {"no black", false, 0.02},
        {"relative black", true, 0.05},
    };
    for (const Case& c : cases) {
        ReadyEngine ready(c.relativeBlack);
        const std::string path = ready.path("display.icc");
        ASSERT_EQ(ready.create(path, kProfOptChromaticAdapt | kProfOptLabPCS), 0) << c.what;
        cmsHPROFILE tables = cmsOpenProfileFromFile(path.c_str(), "r");
        cmsHPROFILE matrix = cmsOpenProfileFromFile(path.c_str(), "r");
        ASSERT_TRUE(tables && matrix) << c.what;
        for (cmsTagSignature table : {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag})
            cmsWriteTag(matrix, table, nullptr);
        {
            const lumivane_test::LabOracle throughTables(tables, TYPE_RGB_FLT, INTENT_RELATIVE_COLORIMETRIC,
                                                         cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
            const lumivane_test::LabOracle throughMatrix(matrix, TYPE_RGB_FLT, INTENT_RELATIVE_COLORIMETRIC,
                                                         cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
            ASSERT_TRUE(throughTables && throughMatrix) << c.what;
            for (float v : {32.0f, 64.0f, 96.0f, 128.0f, 160.0f, 192.0f, 224.0f, 255.0f}) {
                const float in[3] = {v / 255.0f, v / 255.0f, v / 255.0f};
                EXPECT_NEAR(throughTables.lab(in).L, throughMatrix.lab(in).L, c.tolerance)
                    << c.what << " at grey " << v;
            }
            const float white[3] = {1, 1, 1};
            EXPECT_NEAR(throughTables.lab(white).L, 100.0, 0.02) << c.what;
        }
        cmsCloseProfile(tables);
        cmsCloseProfile(matrix);
    }
}

namespace {

// A display of its own tone per channel, its primaries' light and its black, read through a
// video table: what the calibration reads of it, with seeded relative noise.
struct ToneRig {
    double gamma[3];
    XYZCol primary[3]; // each channel's light at full drive
    XYZCol black;      // at drive 0
    uint16_t floor[3]; // the table's lowest entry per channel (its top is 65535)
    double noise;
    std::mt19937 random{7};

    double light(int c, double drive) const { return std::pow(std::clamp(drive, 0.0, 1.0), gamma[c]); }
    double tableDrive(int c, double v) const
    {
        const double lowest = floor[c] / 65535.0;
        return lowest + (1.0 - lowest) * v;
    }
    XYZCol show(const double drive[3])
    {
        std::normal_distribution<double> n(0.0, noise);
        double xyz[3] = {black.X, black.Y, black.Z};
        for (int c = 0; c < 3; ++c) {
            const double l = light(c, drive[c]);
            xyz[0] += l * primary[c].X;
            xyz[1] += l * primary[c].Y;
            xyz[2] += l * primary[c].Z;
        }
        for (double& v : xyz)
            v *= 1.0 + (noise > 0 ? n(random) : 0.0);
        return {float(xyz[0]), float(xyz[1]), float(xyz[2])};
    }
    // The native grey scale, 33 levels (level 0 among them).
    std::vector<GreyReading> greys()
    {
        std::vector<GreyReading> out;
        for (int i = 32; i >= 0; --i) {
            const double level = i * 100.0 / 32.0;
            const double d[3] = {level / 100.0, level / 100.0, level / 100.0};
            out.push_back({float(level), show(d)});
        }
        return out;
    }
    std::vector<uint16_t> table() const
    {
        std::vector<uint16_t> entries(3 * 256);
        for (int c = 0; c < 3; ++c)
            for (int j = 0; j < 256; ++j)
                entries[size_t(c * 256 + j)] = uint16_t(std::lround(tableDrive(c, j / 255.0) * 65535.0));
        return entries;
    }
    // The loaded video table over those entries (three channels of 256, 16 bits).
    static VideoLUT videoTable(std::vector<uint16_t>& entries)
    {
        VideoLUT table;
        table.channels = 3;
        table.entries = 256;
        table.bytesPerEntry = 2;
        table.data = entries.data();
        return table;
    }
    // The primaries as the profile patches read them: one channel full, the others at the
    // table's lowest entry.
    void primaryReadings(XYZCol out[3])
    {
        for (int c = 0; c < 3; ++c) {
            double d[3];
            for (int k = 0; k < 3; ++k)
                d[k] = tableDrive(k, k == c ? 1.0 : 0.0);
            out[c] = show(d);
        }
    }
    XYZCol calibratedBlack()
    {
        const double saved = noise;
        noise = 0;
        const double d[3] = {tableDrive(0, 0), tableDrive(1, 0), tableDrive(2, 0)};
        const XYZCol k = show(d);
        noise = saved;
        return k;
    }
};

} // namespace

// The profile's curves follow each channel as the calibrated display shows it: the native
// grey scale split into the channels' light by the primaries, smoothed (single noisy
// readings), then each channel's drive through the loaded video table, with the table's
// lowest entries giving the calibrated black. A table that leaves the channels' shadows
// apart (the black point lifts red and green over a bluish black) and channels of their
// own gammas are carried per channel, where one curve for all three missed dark saturated
// colours; readings that cannot carry it are refused.
TEST(MonCalibProfile, MeasuredChannelTonesFollowEachChannel)
{
    const XYZCol p3[3] = {{61.8f, 29.1f, 0.0f}, {26.9f, 70.3f, 4.6f}, {16.3f, 6.5f, 86.2f}};
    struct Case {
        const char* what;
        ToneRig rig;
        double tolerance; // of each channel's light, relative to its full light
    } cases[] = {
        {"one gamma, no floors, no noise",
         {{2.2, 2.2, 2.2}, {p3[0], p3[1], p3[2]}, {0.2f, 0.21f, 0.25f}, {0, 0, 0}, 0.0},
         0.001},
        {"own gammas, raised red and green, no noise",
         {{2.35, 2.4, 2.45}, {p3[0], p3[1], p3[2]}, {0.4f, 0.42f, 0.6f}, {5258, 4423, 77}, 0.0},
         0.001},
        {"own gammas, raised red and green, 1% noise",
         {{2.35, 2.4, 2.45}, {p3[0], p3[1], p3[2]}, {0.4f, 0.42f, 0.6f}, {5258, 4423, 77}, 0.01},
         0.012},
    };
    for (Case& c : cases) {
        std::vector<uint16_t> entries = c.rig.table();
        const VideoLUT table = ToneRig::videoTable(entries);
        XYZCol primaries[3];
        const std::vector<GreyReading> greys = c.rig.greys();
        c.rig.primaryReadings(primaries);
        const XYZCol black = c.rig.calibratedBlack();
        // With the black read, and with the black worked out from the tones alone.
        for (const XYZCol* read : {&black, static_cast<const XYZCol*>(nullptr)}) {
            const char* how = read ? "black read" : "black estimated";
            ChannelTones tones;
            ASSERT_TRUE(MeasuredChannelTones(greys, primaries, table, &tones, read)) << c.what << ", " << how;
            for (int ch = 0; ch < 3; ++ch) {
                const double floor = c.rig.light(ch, c.rig.tableDrive(ch, 0));
                const double full = c.rig.light(ch, 1.0) - floor;
                for (double v : {0.0, 0.02, 0.04, 0.1, 0.25, 0.5, 0.75, 1.0}) {
                    const double truth = (c.rig.light(ch, c.rig.tableDrive(ch, v)) - floor) / full;
                    EXPECT_NEAR(tones.at(ch, v), truth, c.tolerance)
                        << c.what << ", " << how << ", channel " << ch << " at " << v;
                }
            }
            // The calibrated black within a few per cent of the black's own light, whose
            // raised red and green would otherwise go missing.
            EXPECT_NEAR(tones.black.Y, black.Y, 0.03 * black.Y + (c.rig.noise > 0 ? 0.01 : 0.001))
                << c.what << ", " << how;
            EXPECT_NEAR(tones.black.Z, black.Z, 0.03 * black.Z + (c.rig.noise > 0 ? 0.01 : 0.001))
                << c.what << ", " << how;
        }
    }

    // Readings that cannot carry the tones.
    ToneRig plain{{2.2, 2.2, 2.2}, {p3[0], p3[1], p3[2]}, {0.2f, 0.21f, 0.25f}, {0, 0, 0}, 0.0};
    std::vector<uint16_t> entries = plain.table();
    const VideoLUT table = ToneRig::videoTable(entries);
    XYZCol primaries[3];
    plain.primaryReadings(primaries);
    const std::vector<GreyReading> greys = plain.greys();
    ChannelTones tones;
    std::vector<GreyReading> few(greys.begin(), greys.begin() + 5);
    EXPECT_FALSE(MeasuredChannelTones(few, primaries, table, &tones)) << "five greys";
    std::vector<GreyReading> noBlack(greys.begin(), greys.end() - 1);
    EXPECT_FALSE(MeasuredChannelTones(noBlack, primaries, table, &tones)) << "no level 0";
    std::vector<GreyReading> darker = greys;
    darker[20].xyz = {0.0f, 0.0f, 0.0f};
    EXPECT_FALSE(MeasuredChannelTones(darker, primaries, table, &tones)) << "a grey below the black";
    const XYZCol flat[3] = {primaries[0], primaries[0], primaries[2]};
    EXPECT_FALSE(MeasuredChannelTones(greys, flat, table, &tones)) << "two primaries alike";
    VideoLUT bytes = table;
    bytes.bytesPerEntry = 1;
    EXPECT_FALSE(MeasuredChannelTones(greys, primaries, bytes, &tones)) << "8-bit table";
}
