// The device layer's table and set-up, its colour sequences, its bounded profile readers
// and the validation statistics, on a calibrator opened without a display.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Profiling/CollectData.h"
#include "Profiling/DisplayServices.h"
#include "QOR_Display/ExtendedDisplayServices.h"
#include "QOR_Display/displayParams.h"
#include "QOR_Display/displayParamsLookup.h"
#include "QOR_Instruments/mtMeasure.h"
#include "platform/x11screens/x11Screens.h"
#include "Profiling/Curves.h"
#include "Profiling/iccTagEncoders.h"
#include "deviceLayerSupport.h"
#include "support/testSupport.h"

using namespace devlayer_test;

namespace {

// Opens a profile written to a temporary folder with the given raw tags.
struct TaggedProfile {
    // Members are set up in the order they are declared, so `dir` exists and `profile` is null
    // before this body builds the path. The result of the open is dropped, so a test that needs a
    // valid handle has to check `profile` itself.
    explicit TaggedProfile(const std::map<uint32_t, Bytes>& tags)
    {
        path = (dir.path() / "tagged.icc").string();
        writeProfile(path, tags);
        commonOpenProfilePath(path.c_str(), &profile);
    }
    // The destructor body runs before the members are destroyed, so the handle is closed while
    // `dir` still exists.
    ~TaggedProfile()
    {
        if (profile)
            commonCMCloseProfile(profile);
    }
    lumivane_test::TempDir dir;
    std::string path;
    CMProfileRef profile = nullptr;
};

// The table and the structure need different releases: `data` goes to free and the structure
// itself to delete. Null is accepted, so a test may pass whatever a load left behind.
void freeLUT(VideoLUT* lut)
{
    if (lut)
        std::free(lut->data);
    delete lut;
}

} // namespace

TEST(DeviceLayerTable, OpeningEmptySlotsAndDisplaysWithoutIdentifier)
{
    unsetenv("DISPLAY");
    // Clears the table first, so that slot 3 is empty whatever earlier tests opened.
    QOR_Cleanup();
    QOR_DisplayParams params;
    // The name is seeded with a marker: a refused open has to return -1 and leave the caller's
    // record as it was, with `opened` still false.
    params.displayIndex = 3;
    params.displayName = "untouched";
    EXPECT_EQ(QOR_OpenWithDisplay(&params), -1);
    EXPECT_EQ(params.displayName, "untouched");
    EXPECT_FALSE(params.opened);
    EXPECT_EQ(QOR_SetProof_Validate(3), -1);
    // The floats can stay uninitialised because the call is expected to fail on the empty slot and
    // nothing reads them afterwards.
    float r, g, b;
    EXPECT_EQ(QOR_GetCurveEndpoints(3, &r, &g, &b), -1);

    OpenedCalibrator opened;
    EXPECT_TRUE(opened.params.opened);
    EXPECT_STREQ(opened->fDisplayName, "Test Display");
    EXPECT_TRUE(opened.params.profileName.empty());
    EXPECT_TRUE(opened.params.profileLocation.empty());
    EXPECT_TRUE(opened.params.profDetailsPath.empty());
    ASSERT_NE(opened->fEngine, nullptr);
    // The device name is a Pascal string: a length byte of 7, then the characters from name + 1.
    // The string is therefore built with an explicit length and does not rely on a terminator.
    EXPECT_EQ(opened->fDevice.name[0], 7);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(opened->fDevice.name + 1), 7), "Default");
    EXPECT_EQ(opened->fProfileCreator, sig("KX  "));
    EXPECT_EQ(opened->fSpecialFlags, 658u);
    EXPECT_EQ(opened->fCopyright, "test copyright");
}

TEST(DeviceLayerTable, WhiteControlInterval)
{
    // A positive count is stored as count + 1, so 100 gives 101 and 1 gives 2. Zero has to stay 0;
    // adding one there would turn "no repeats" into an interval of 1.
    const struct {
        int count;
        int interval;
    } cases[] = {{0, 0}, {100, 101}, {1, 2}};
    for (const auto& c : cases) {
        QOR_SetWhiteMeasureRepeatEvaluation(c.count);
        EXPECT_EQ(gWhiteMeasureRepeatEvaluation, c.interval) << c.count;
    }
    // The interval is a global, so the last case's value of 2 must not stay behind for later
    // tests.
    QOR_SetWhiteMeasureRepeatEvaluation(99);
}

TEST(DeviceLayerTable, BridgeAnswersWithoutHostProcedure)
{
    // The zero answers below are the defaults for a bridge with no procedure installed, so a
    // procedure left over from another test would make them meaningless.
    ASSERT_EQ(fCallbackProc, nullptr);
    const XYZCol xyz{1, 2, 3};
    EXPECT_FALSE(QOR_CancelCallback());
    EXPECT_EQ(QOR_PauseCallback(), 0);
    EXPECT_EQ(QOR_GetTargetToleranceCallback(0), 0.0f);
    EXPECT_EQ(QOR_FailedToAchieveTargetCallback(2, 1.0f, 2.0f), 0);
    EXPECT_EQ(Callback_updateValues(&xyz, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Callback_enableCorrectionMap(true), 0);
    EXPECT_EQ(QOR_PatchPromptCallback(), 0);
    // A host procedure's answer comes back through the record.
    fCallbackProc = [](long selector, void* request) -> long {
        // The procedure returns 0 for every selector and writes the record for cancel alone. The
        // true answer can thus come only from the record, and pause still yields 0.
        if (selector == kBridgeCancel)
            static_cast<QOR_BridgeRequest*>(request)->answer = 1;
        return 0;
    };
    EXPECT_TRUE(QOR_CancelCallback());
    EXPECT_EQ(QOR_PauseCallback(), 0);
    // The procedure is a global pointer; left in place, it would break the null check at the top
    // of this test on a repeated run.
    fCallbackProc = nullptr;
}

TEST(DeviceLayerSetup, LuminanceTargetsAndMeasureOnly)
{
    // The luminance argument doubles as a mode. -1 asks for the maximum, sets the flag and stores
    // a target of 0; -5 also asks for the maximum but leaves the flag at 0 and keeps -5 as the
    // target; 120 is an ordinary target.
    const struct {
        double luminance;
        bool doMax;
        int16_t maxFlag;
        double target;
    } cases[] = {{-1, true, 1, 0}, {-5, true, 0, -5}, {120, false, 0, 120}};
    for (const auto& c : cases) {
        // A new calibrator for each case keeps the flag and target of one case from leaking into
        // the next.
        OpenedCalibrator cal;
        ASSERT_EQ(cal->DoCalInitialize("p.icc", "desc", "sn", 0.3127, 0.329, 3, 3, 2.2f, false, c.luminance, true, 0.2f,
                                       0, false, false, false, false, false, false, false),
                  0);
        EXPECT_EQ(cal->fTarget.whiteDoMaxLuminance, c.doMax) << c.luminance;
        EXPECT_EQ(cal->fMaxLuminance, c.maxFlag) << c.luminance;
        EXPECT_DOUBLE_EQ(cal->fTargetLuminance, c.target) << c.luminance;
        EXPECT_EQ(cal->fTarget.version, 1);
        EXPECT_FLOAT_EQ(cal->fTarget.whiteBeforeCalibY, -1);
        EXPECT_EQ(cal->fProfileFileName, "p.icc");
        EXPECT_EQ(cal->fCurColor, cal->fStartColor);
        // The white target is scaled to Y = 100 in every case, whatever the luminance; the
        // luminance itself lives in fTargetLuminance.
        EXPECT_NEAR(cal->fWhiteTargetXYZ.Y, 100.0f, 1e-3);
    }

    // A measure-only set-up keeps the engine's luminance curve; a calibration resets it.
    for (bool measureOnly : {true, false}) {
        OpenedCalibrator cal;
        Curves* lum = cal->fEngine->fLumCurve;
        ASSERT_NE(lum, nullptr);
        ASSERT_GT(lum->mNumPoints, 2);
        // Plants a marker in an inner point of the curve. If 77 is still there after the set-up,
        // the curve was kept; if not, it was reset.
        lum->mPointY[1] = 77.0f;
        ASSERT_EQ(cal->DoCalInitialize("p.icc", "d", "s", 0.3457, 0.3585, 1, 3, 2.2f, false, 100, true, 0, 0, false,
                                       false, false, false, false, measureOnly, false),
                  0);
        // Reads the curve through the engine again and not through `lum`, since a reset may have
        // replaced the object that `lum` points to.
        EXPECT_EQ(cal->fEngine->fLumCurve->mPointY[1] == 77.0f, measureOnly) << measureOnly;
        EXPECT_EQ(cal->fNoAdjust, measureOnly);
        long first = -1, end = -1;
        // The expected range is asked from the engine, with mode 1 for measure-only and 2 for a
        // calibration, so the test does not fix the patch numbers itself.
        cal->fEngine->mSetPatches(measureOnly ? 1 : 2, &first, &end);
        EXPECT_EQ(cal->fStartColor, first);
        EXPECT_EQ(cal->fColorCount, end);
    }
}

TEST(DeviceLayerSequence, CalibrationAndListSequences)
{
    OpenedCalibrator cal;
    // Static storage lets the lambda below use the vector without a capture. It also outlives one
    // run of the test, which is why it is cleared first.
    static std::vector<std::array<float, 3>> shown;
    shown.clear();
    gDeviceLayerHooks.showPatch = [](const float rgb[3]) { shown.push_back({rgb[0], rgb[1], rgb[2]}); };

    cal->fStartColor = 0;
    cal->fColorCount = 2;
    // 16-bit values are 257 times the engine's 0 to 255 scale: 65535 / 257 = 255 and 257 / 257 =
    // 1. Red and blue below check both ends.
    cal->fPatches[1] = RGB16Col{65535, 0, 257};
    // The reset puts the sequence on patch 0, so the first SetNextColor moves on to patch 1, the
    // one filled in above.
    cal->ResetColorSequence();
    // Starts as true, so the check for false proves that the call writes the flag.
    bool finished = true;
    cal->SetNextColor(&finished);
    EXPECT_FALSE(finished);
    EXPECT_FLOAT_EQ(cal->fEngine->fCurRGB[0], 255.0f);
    EXPECT_FLOAT_EQ(cal->fEngine->fCurRGB[2], 1.0f);
    // Past the last patch: finished, the engine's colour stays, fCurColor is the count.
    cal->SetNextColor(&finished);
    EXPECT_TRUE(finished);
    EXPECT_EQ(cal->fCurColor, 2);
    EXPECT_EQ(cal->fLastColor, 1);
    EXPECT_FLOAT_EQ(cal->fEngine->fCurRGB[0], 255.0f);
    // One entry means that neither the reset nor the step past the end sent a patch to the hook.
    EXPECT_EQ(shown.size(), 1u);

    // A gamut list: patch 0 prepared, fCurColor left at 0, 65535.9 truncated.
    std::vector<RGBCol> gamut = {{65535.9f, 1000.0f, 0.0f}, {0.0f, 0.0f, 65535.0f}};
    EXPECT_EQ(cal->InitializeGamutPatches(gamut), 0);
    EXPECT_EQ(cal->fCurColor, 0);
    EXPECT_EQ(cal->fColorCount, 2);
    EXPECT_EQ(cal->fPatches[0].R, 65535);
    EXPECT_EQ(cal->fPatches[0].G, 1000);
    // The engine already holds patch 0 although no SetNextColor was called: 1000 / 257 is about
    // 3.89.
    EXPECT_NEAR(cal->fEngine->fCurRGB[1], 1000 / 257.0f, 1e-4);

    // A native list past its end: finished, fCurColor still advances, fPatches unchanged.
    std::vector<RGBCol> native = {{100.0f, 200.0f, 300.0f}};
    cal->InitializeNativePatches(native);
    cal->SetNextColorNative(&finished); // patch 0 again
    // Copied before the step past the end, so that a write into the patch table at index 1 would
    // show up in the comparison below.
    const RGB16Col before = cal->fPatches[1];
    finished = false;
    cal->SetNextColorNative(&finished);
    EXPECT_TRUE(finished);
    // The list has one patch, yet the index reaches 2. This differs from the calibration sequence
    // above, where fCurColor stops at the count.
    EXPECT_EQ(cal->fCurColor, 2);
    EXPECT_EQ(cal->fPatches[1].R, before.R);
    float rgb[3] = {};
    long index = -1, count = -1;
    // Past the end the call returns -1 but still fills `rgb` with the last patch, 300 / 257 or
    // about 1.17 for blue. The array starts at zero, so that value must come from this call. The
    // two null outputs are allowed.
    EXPECT_EQ(cal->DoGetCurColorNative(rgb, nullptr, nullptr, &index, &count), -1);
    EXPECT_NEAR(rgb[2], 300 / 257.0f, 1e-4);

    // Backup and restore of the calibration patches around a borrowed sequence.
    cal->fColorCount = 3;
    cal->fPatches[2] = RGB16Col{1, 2, 3};
    std::vector<RGBCol> backup;
    // The size of the backup follows fColorCount, so the count has to be right before the call;
    // here it is 3.
    cal->BackupCalibrationPatches(&backup);
    ASSERT_EQ(backup.size(), 3u);
    cal->fPatches[2] = RGB16Col{9, 9, 9};
    // Restoring an empty backup changes nothing: the 9 written above survives, and the patch table
    // is not cleared.
    cal->RestoreCalibrationPatches(std::vector<RGBCol>());
    EXPECT_EQ(cal->fPatches[2].R, 9);
    cal->RestoreCalibrationPatches(backup);
    EXPECT_EQ(cal->fPatches[2].B, 3);
    // The hook is global and would otherwise go on recording patches shown by later tests.
    gDeviceLayerHooks.showPatch = nullptr;
}

TEST(DeviceLayerReaders, VideoTablesBoundedByTheTag)
{
    // Twelve entries make 3 channels of 4. Eight-bit entries are widened by 257, so the leading
    // 255 has to reach exactly 65535 and the 10 after it becomes 2570.
    std::vector<uint16_t> bytes8(3 * 4), words(3 * 4);
    for (size_t i = 0; i < bytes8.size(); ++i) {
        bytes8[i] = uint16_t(i == 0 ? 255 : i * 10);
        words[i] = uint16_t(i * 1000 + 7);
    }
    Bytes shortTag = lutTag(3, 4, 2, words);
    // Byte 15 is the low byte of the big-endian entry count, so changing it raises the claim
    // without adding any data.
    shortTag[15] = 200; // claims 200 entries, carries 4
    TaggedProfile profile(
        {{sig("vcgt"), lutTag(3, 4, 1, bytes8)}, {sig("mogt"), lutTag(3, 4, 2, words)}, {sig("pMC "), shortTag}});
    ASSERT_NE(profile.profile, nullptr);

    VideoLUT* lut = nullptr;
    ASSERT_EQ(Display_Calibrator::LoadVCGT(profile.profile, true, &lut), 0);
    ASSERT_NE(lut, nullptr);
    const auto* v = static_cast<const uint16_t*>(lut->data);
    EXPECT_EQ(v[0], 65535);
    EXPECT_EQ(v[1], 10 * 257);
    EXPECT_EQ(v[11], 110 * 257);
    EXPECT_EQ(lut->type, 65535); // no maximum in the tag
    // The same shape reuses the table; another makes a new one.
    const void* table = lut->data;
    ASSERT_EQ(Display_Calibrator::LoadVCGT(profile.profile, true, &lut), 0);
    EXPECT_EQ(lut->data, table);
    ASSERT_EQ(Display_Calibrator::LoadVCGT(profile.profile, false, &lut), 0);
    EXPECT_EQ(lut->bytesPerEntry, 2);
    // Sixteen-bit entries come through unscaled: entry 5 is 5 * 1000 + 7 = 5007.
    EXPECT_EQ(static_cast<const uint16_t*>(lut->data)[5], 5007);
    // The loader takes the pointer's address and may swap the table, so the test frees what `lut`
    // holds after the last call and not the pointers it saw earlier.
    freeLUT(lut);

    // Tags that promise more than they hold, or nothing, are refused.
    TaggedProfile bad({{sig("vcgt"), shortTag}, {sig("mogt"), lutTag(3, 0, 2, {})}});
    // Starting from null shows that a refused tag leaves no table behind. The codes differ:
    // kCalErrBadTag for a tag that claims more than it holds, -1 for one with no entries or for a
    // missing tag.
    lut = nullptr;
    EXPECT_EQ(Display_Calibrator::LoadVCGT(bad.profile, true, &lut), kCalErrBadTag);
    EXPECT_EQ(lut, nullptr);
    EXPECT_EQ(Display_Calibrator::LoadVCGT(bad.profile, false, &lut), -1);
    TaggedProfile none({});
    EXPECT_EQ(Display_Calibrator::LoadVCGT(none.profile, true, &lut), -1);

    // Entries of another size are not read: the table stays zero. A tag of a few bytes
    // that claims tens of thousands of channels and entries of that size is refused
    // before any table is made.
    Bytes huge = lutTag(0xa3a3, 0xa3a3, 0xa3a3, std::vector<uint16_t>(20, 0xa3a3));
    // 24 words are 48 bytes, just what 3 channels of 4 entries of 4 bytes need, so this tag passes
    // the size check. The other claims 41891 in all three fields, a product of about 7.4e13 that
    // does not fit in 32 bits.
    TaggedProfile odd({{sig("vcgt"), lutTag(3, 4, 4, std::vector<uint16_t>(24, 0x1234))}, {sig("mogt"), huge}});
    ASSERT_EQ(Display_Calibrator::LoadVCGT(odd.profile, true, &lut), 0);
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(lut->bytesPerEntry, 4);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(static_cast<const uint16_t*>(lut->data)[i], 0) << i;
    freeLUT(lut);
    lut = nullptr;
    EXPECT_EQ(Display_Calibrator::LoadVCGT(odd.profile, false, &lut), kCalErrBadTag);
    EXPECT_EQ(lut, nullptr);
}

TEST(DeviceLayerReaders, CalibrationRecordAndMonitorValues)
{
    MonCal record{};
    record.lumCount = 5;
    record.gamma[1] = 2.2f;
    record.monitorValues[kMonCalContrast] = 42;
    // The copy is flipped into the file's byte order in place, so `record` keeps the host's order.
    MonCal fileOrder = record;
    FlipMonCal(fileOrder);
    // A signature and four zero bytes precede the record's 992 bytes, so a full tag is 1000 bytes
    // long and the shortened one 999.
    Bytes pmc = {'p', 'M', 'C', ' ', 0, 0, 0, 0};
    pmc.insert(pmc.end(), reinterpret_cast<uint8_t*>(&fileOrder), reinterpret_cast<uint8_t*>(&fileOrder) + 992);
    Bytes shortPmc(pmc.begin(), pmc.end() - 1);

    TaggedProfile good({{sig("pMC "), pmc}, {sig("pQOR"), textTag("whiteGammaValue = 2.4\n", false)}});
    MonCal read{};
    EXPECT_EQ(Display_Calibrator::LoadMonCal(good.profile, &read), 0);
    EXPECT_EQ(read.lumCount, 5);
    EXPECT_FLOAT_EQ(read.gamma[1], 2.2f);
    EXPECT_EQ(read.monitorValues[kMonCalContrast], 42);
    // A text without its NUL is read up to the tag's end.
    CalibTargetData target{};
    EXPECT_EQ(Display_Calibrator::LoadCalibData(good.profile, &target), 0);

    TaggedProfile shortOne({{sig("pMC "), shortPmc}});
    MonCal untouched{};
    // A tag that is one byte short gives 0 and leaves the record alone, so the 9 stays. Only a
    // missing tag gives -1, so a caller cannot tell from a 0 that the record was filled and should
    // initialise it first.
    untouched.lumCount = 9;
    EXPECT_EQ(Display_Calibrator::LoadMonCal(shortOne.profile, &untouched), 0);
    EXPECT_EQ(untouched.lumCount, 9);
    EXPECT_EQ(Display_Calibrator::LoadCalibData(shortOne.profile, &target), -1);
    // The temporary profile lives until the end of the full expression, so its handle is still
    // open during the call.
    EXPECT_EQ(Display_Calibrator::LoadMonCal(TaggedProfile({}).profile, &untouched), -1);
}

namespace {

// A target set of RGB patches with white controls in it, read into a calibrator in
// target mode as if the run had measured every entry.
void writeTargetFile(const std::string& path, const std::vector<std::array<float, 3>>& rgb, const std::string& comment)
{
    std::ofstream out(path);
    out << "CGATS.17\n";
    // An empty comment leaves out the whole block, so the file then goes straight from its
    // signature line to the field list.
    if (!comment.empty())
        out << "BEGIN_COMMENT\n" << comment << "\nEND_COMMENT\n";
    out << "NUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B\nEND_DATA_FORMAT\n"
        << "NUMBER_OF_SETS " << rgb.size() << "\nBEGIN_DATA\n";
    for (size_t i = 0; i < rgb.size(); ++i)
        out << (i + 1) << " " << rgb[i][0] << " " << rgb[i][1] << " " << rgb[i][2] << "\n";
    out << "END_DATA\n";
}

} // namespace

TEST(DeviceLayerValidation, TargetSetWithoutTransformAndTooLarge)
{
    OpenedCalibrator cal;
    lumivane_test::TempDir dir;
    const std::string profile = (dir.path() / "display.icc").string();
    writeProfile(profile);
    cal->fCustomProfilePath = profile;
    // Repeated white controls are switched off so that they do not add entries to the patch counts
    // checked below.
    QOR_SetWhiteMeasureRepeatEvaluation(0);

    const std::string plain = (dir.path() / "plain.txt").string();
    writeTargetFile(plain, {{255, 0, 0}, {10, 20, 30}, {128, 128, 128}}, "NOTRANSFORM");
    ASSERT_EQ(cal->DoSetProfile_Evaluate(plain, profile, 0.3457, 0.3585), 0);
    EXPECT_TRUE(cal->fTargetMode);
    // Three patches from the file plus a leading white. Entry i of the file therefore sits at
    // fPatches[i + 1], while fTargetRGB keeps the file's own index: the grey is at [2] there.
    EXPECT_EQ(cal->fColorCount, 4);
    EXPECT_EQ(cal->fPatches[0].R, 65535);
    EXPECT_EQ(cal->fPatches[1].R, 65535);
    EXPECT_EQ(cal->fPatches[1].G, 0);
    // With NOTRANSFORM the file's values are only scaled: 10 becomes 2570 and 30 becomes 7710.
    EXPECT_EQ(cal->fPatches[2].R, 10 * 257);
    EXPECT_EQ(cal->fPatches[2].B, 30 * 257);
    EXPECT_EQ(cal->fTargetRGB[2][0], 128 * 257);

    // More patches than the validation record holds: refused, nothing written past it.
    const std::string big = (dir.path() / "big.txt").string();
    // The file alone lists kMaxCalPatches entries, and the leading white seen above would add one
    // more.
    writeTargetFile(big, std::vector<std::array<float, 3>>(kMaxCalPatches, {50, 50, 50}), "NOTRANSFORM");
    EXPECT_EQ(cal->DoSetProfile_Evaluate(big, profile, 0.3457, 0.3585), kCalErrTooManyTargets);
    QOR_SetWhiteMeasureRepeatEvaluation(99);
}

TEST(DeviceLayerValidation, TargetStatisticsWhitesControlsAndNothingCounted)
{
    OpenedCalibrator cal;
    // This white joins the two measured controls in the average: X = (95 + 90 + 94) / 3 = 93, Y =
    // (100 + 95 + 99) / 3 = 98 and Z = (109 + 100 + 104) / 3 = 104.333.
    cal->fEngine->fWhiteForConv = XYZCol{95, 100, 109};
    auto set = [](CollectData* d) {
        d->mAllocate(5);
        d->mDeviceSpace = kSigRGB;
        d->mDeviceChannels = 3;
        for (int i = 0; i < 5; ++i) {
            std::snprintf(d->mEntries[i].name, sizeof d->mEntries[i].name, "%d", i + 1);
            d->mEntries[i].XYZ = XYZCol{40.0f + i, 42.0f + i, 45.0f + i};
            // Lab is the same in both sets, so a ΔE above zero later on can only come from Lab
            // values worked out anew during the collection.
            d->mEntries[i].Lab = LABCol{70, 0, 0};
        }
        // Entries 1 and 3 are marked as white controls in both sets, which keeps the sets aligned
        // when these entries are removed.
        std::strcpy(d->mEntries[1].control, "W");
        std::strcpy(d->mEntries[3].control, "W");
    };
    cal->fTargetSet = new CollectData;
    cal->fMeasuredSet = new CollectData;
    set(cal->fTargetSet);
    set(cal->fMeasuredSet);
    cal->fMeasuredSet->mEntries[1].XYZ = XYZCol{90, 95, 100};
    cal->fMeasuredSet->mEntries[3].XYZ = XYZCol{94, 99, 104};
    // Entry 0 a grey, 2 a colour, 4 a black.
    const uint16_t rgb[5][3] = {{30000, 30000, 30000}, {0, 0, 0}, {1000, 2000, 3000}, {0, 0, 0}, {0, 0, 0}};
    // These rows use the indices from before the whites are removed. Afterwards entries 0, 2 and 4
    // become 0, 1 and 2, which is why patches[1] must show 1000 and 3000.
    std::memcpy(cal->fTargetRGB, rgb, sizeof rgb);
    gUseAverageWhiteEvaluation = true;

    auto results = makeResults();
    ASSERT_EQ(cal->DoCollectTargetStats(results.get()), 0);
    EXPECT_NEAR(results->averageWhite.X, 93.0f, 1e-3);
    EXPECT_NEAR(results->averageWhite.Y, 98.0f, 1e-3);
    EXPECT_NEAR(results->averageWhite.Z, 104.333f, 1e-3);
    // The two whites in the set leave both sets; the entries behind them move down.
    EXPECT_EQ(results->count, 3);
    EXPECT_EQ(cal->fMeasuredSet->mCount, 3);
    EXPECT_EQ(results->controlCount, 3); // the engine's white and the two controls
    EXPECT_EQ(results->patches[1].R, 1000);
    EXPECT_EQ(results->patches[1].B, 3000);
    // Black has equal channels too but is not counted as a grey, and the colour is left out as
    // well. Patch 0 alone remains, so the average must equal its ΔE.
    EXPECT_EQ(results->countedPatches, 1);
    EXPECT_GT(results->averageDeltaE, 0.0);
    EXPECT_DOUBLE_EQ(results->averageDeltaE, results->patches[0].deltaE);
    // The measurement files go to the calibrator's own working folder.
    for (const char* name : {"TargetMeasured.CIE", "ZBRW_Measurements.txt"})
        EXPECT_TRUE(std::filesystem::exists(Display_Calibrator::workingPath(name))) << name;

    // No grey at all: nothing counted, both figures 0 without a division.
    OpenedCalibrator none;
    // This calibrator is given no RGB values, so no entry stands out as a grey.
    none->fTargetSet = new CollectData;
    none->fMeasuredSet = new CollectData;
    set(none->fTargetSet);
    set(none->fMeasuredSet);
    auto empty = makeResults();
    ASSERT_EQ(none->DoCollectTargetStats(empty.get()), 0);
    EXPECT_EQ(empty->countedPatches, 0);
    // A division of 0 by 0 would give NaN, which fails this comparison.
    EXPECT_EQ(empty->averageDeltaE, 0.0);
    EXPECT_EQ(empty->maximumDeltaE, 0.0);
    EXPECT_EQ(none->fTarget.averageDeltaE, 0.0f);
}

TEST(DeviceLayerValidation, ProofValuesCountsAndRelativeBlack)
{
    OpenedCalibrator cal;
    lumivane_test::TempDir dir;
    const std::string profile = (dir.path() / "display.icc").string();
    writeProfile(profile);
    cal->fCustomProfilePath = profile;
    // White, red, green, blue, greys, black.
    auto fill = [&](long n, bool withBlack) {
        // The level drops by 3000 per entry, so n may be at most 22: entry 21 is still 2535, and
        // the next one would wrap around in 16 bits.
        cal->fProofValCount = n;
        for (long k = 0; k < n; ++k) {
            QOR_ProofValue& v = cal->fProofVals[k];
            v = QOR_ProofValue{};
            uint16_t level = uint16_t(65535 - k * 3000);
            v.R = v.G = v.B = level;
            if (k >= 1 && k <= 3) {
                v.R = k == 1 ? 65535 : 0;
                v.G = k == 2 ? 65535 : 0;
                v.B = k == 3 ? 65535 : 0;
            }
            if (withBlack && k == n - 1)
                v.R = v.G = v.B = 0;
            // The measured values follow R alone, with a gamma of 2.2 and a floor of 0.2. Full red
            // gives Y = 100.2, the Y of the white passed to XYZ2Lab, and zero gives 0.2.
            v.rgb[0] = v.rgb[1] = v.rgb[2] = v.R / 257.0f;
            const float Y = 100.0f * std::pow(v.R / 65535.0f, 2.2f) + 0.2f;
            v.xyz = XYZCol{0.9642f * Y, Y, 0.8249f * Y};
            XYZ2Lab(v.xyz, &v.lab, XYZCol{96.42f, 100.2f, 82.49f});
        }
    };
    long count = 0;
    fill(12, true);
    cal->DoGetNumProofVals(&count);
    // The closing black is left out of the number, so 12 values give 11; without a black at the
    // end all 12 are reported.
    EXPECT_EQ(count, 11);
    fill(12, false);
    cal->DoGetNumProofVals(&count);
    EXPECT_EQ(count, 12);

    fill(16, true);
    // With relative black the closing black is dropped, and the collection lowers fProofValCount
    // itself from 16 to 15.
    cal->fEngine->fRelativeBlack = true;
    cal->fTarget.whiteGammaValue = 2.2f;
    auto results = makeResults();
    cal->DoCollectProofStats(results.get());
    EXPECT_EQ(results->count, 15);
    EXPECT_EQ(cal->fProofValCount, 15);
    EXPECT_EQ(results->colorSpace, int64_t(kSigRGB));
    // The primaries carry a ΔE but only white and greys count.
    EXPECT_GT(results->patches[1].deltaE, 0.0);
    // 15 remaining entries less the 3 primaries leave 12.
    EXPECT_EQ(results->countedPatches, 12);
    double largest = 0, sum = 0;
    for (int k = 0; k < 15; ++k)
        if (k == 0 || k > 3) {
            largest = std::max(largest, results->patches[k].deltaE);
            sum += results->patches[k].deltaE;
        }
    EXPECT_DOUBLE_EQ(results->maximumDeltaE, largest);
    EXPECT_NEAR(results->averageDeltaE, sum / 12, 1e-4);

    std::vector<uint8_t> compact;
    float average = -1, maximum = -1;
    // The values are filled in again because the previous collection shortened the list. With
    // relative black off, all 16 stay, at 28 bytes each in the compact form.
    fill(16, true);
    cal->fEngine->fRelativeBlack = false;
    EXPECT_EQ(cal->DoCollectProofStats(&compact, &average, &maximum), 0);
    EXPECT_EQ(compact.size(), 16u * 28u);
    int64_t firstRed = 0;
    // Copied out with memcpy because a byte buffer promises no alignment for a 64-bit read. The
    // first field is red on the 0 to 255 scale: 65535 / 257 = 255.
    std::memcpy(&firstRed, compact.data(), 8);
    EXPECT_EQ(firstRed, 255);
    EXPECT_GE(maximum, average);
}

TEST(DeviceLayerReaders, ProfileStatisticsFromTheCalibrationTag)
{
    OpenedCalibrator cal;
    lumivane_test::TempDir dir;
    const std::string tagged = (dir.path() / "tagged.icc").string();
    writeProfile(tagged, {{sig("pQOR"), textTag("version = 1\nwhiteTargetx = 0.3127\nwhiteTargety = 0.329\n"
                                                "whiteAfterCalibX = 114.1\nwhiteAfterCalibY = 120\n"
                                                "whiteAfterCalibZ = 130.7\n")}});
    const std::string plain = (dir.path() / "plain.icc").string();
    writeProfile(plain);

    XYZCol white{0, 0, 0}, red{0, 0, 0}, green{0, 0, 0}, blue{0, 0, 0};
    xyColor xy{0, 0};
    float matrix[9];
    CalibTargetData record{};
    // Both flags start as the opposite of the expected result, so the checks prove that the call
    // sets them.
    bool found = false, hasB2A0 = true;
    cal->fCustomProfilePath = tagged;
    ASSERT_EQ(cal->DoCollectProfStats(&white, &xy, &red, &green, &blue, matrix, &record, &found, &hasB2A0), 0);
    EXPECT_TRUE(found);
    EXPECT_FALSE(hasB2A0);
    // The white after calibration from the tag, not the profile's colorants.
    EXPECT_NEAR(white.X, 114.1f, 1e-3);
    EXPECT_NEAR(white.Y, 120.0f, 1e-3);
    EXPECT_NEAR(xy.x, 0.3127f, 1e-5);
    EXPECT_NEAR(red.X, 0.4361f, 2e-3); // sRGB's red colorant
    EXPECT_NEAR(record.whiteAfterCalibZ, 130.7f, 1e-3);

    // Without the tag: nothing found, the white from the targets at the engine's luminance.
    cal->fCustomProfilePath = plain;
    // The record is cleared so that the two chromaticities set next are its only source for the
    // white. With Y = 100 from the engine, X = 0.3457 / 0.3585 * 100, about 96.43.
    cal->fTarget = CalibTargetData{};
    cal->fTarget.whiteTargetx = 0.3457f;
    cal->fTarget.whiteTargety = 0.3585f;
    cal->fEngine->fWhiteForConv = XYZCol{96.42f, 100.0f, 82.49f};
    ASSERT_EQ(cal->DoCollectProfStats(&white, &xy, &red, &green, &blue, nullptr, &record, &found, &hasB2A0), 0);
    EXPECT_FALSE(found);
    EXPECT_NEAR(white.Y, 100.0f, 1e-3);
    EXPECT_NEAR(white.X, 96.43f, 0.05f);

    cal->fCustomProfilePath = (dir.path() / "missing.icc").string();
    EXPECT_NE(cal->DoCollectProfStats(&white, &xy, &red, &green, &blue, nullptr, &record, &found, &hasB2A0), 0);
}

namespace {

// The using declaration gives the inherited method the struct's public access, so the test can
// call it directly.
struct SpectrumCheck : Display_Calibrator {
    using Display_Calibrator::referenceWhiteCheck;
};

} // namespace

TEST(DeviceLayerWhite, ReferenceWhiteSpectrum)
{
    // The pointer keeps its derived type because referenceWhiteCheck is called through it, while
    // `cal` serves for the ordinary members.
    auto* checker = new SpectrumCheck;
    OpenedCalibrator cal(checker);
    lumivane_test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "display");
    // The profile itself is not written; its path only tells the check which folder to use, and
    // that folder is created beforehand.
    cal->fProfileLocation = (dir.path() / "display" / "profile.icc").string();
    SPECTRUM spectrum{};
    spectrum.start = 380;
    spectrum.end = 730;
    spectrum.interval = 10;
    // 380 to 730 in steps of 10 makes 36 values, so the last index is 35 and holds 50 + 35 = 85.
    for (int i = 0; i < 36; ++i)
        spectrum.values[i] = 50.0 + i;
    // No reference beside the profile's folder: the current white is still written and kept.
    checker->referenceWhiteCheck(spectrum);
    const auto current = dir.path() / "display" / "WhiteSpectrum.CIE";
    EXPECT_TRUE(std::filesystem::exists(current));
    EXPECT_EQ(cal->fEngine->fWhiteSpectrum.start, 380);
    EXPECT_DOUBLE_EQ(cal->fEngine->fWhiteSpectrum.values[35], 85.0);
    // CollectTheData hands back a new set through this pointer, and the test has to delete it.
    CollectData* read = nullptr;
    ASSERT_EQ(CollectTheData(current.c_str(), &read), 0);
    ASSERT_EQ(read->mCount, 1);
    EXPECT_NEAR(read->mEntries[0].spectrum.values[0], 50.0, 1e-3);
    delete read;
}

TEST(DeviceLayerSetup, ChromaticityCorrectionOfTheBoothLamp)
{
    unsetenv("DISPLAY");
    // The screen list is replaced by one made-up display whose name matches the model filter in
    // the XML below, which ties the display to its booth data.
    DisplayServices::setSource([] {
        std::vector<x11screens::ScreenInfo> screens(1);
        screens[0].outputId = 70;
        screens[0].name = "CG279X";
        screens[0].width = 2560;
        screens[0].height = 1440;
        screens[0].primary = true;
        return screens;
    });
    lumivane_test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "Support");
    dir.write("Support/DisplayParams.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<displays><brand name="EIZO"><model filter="CG279X"><product type="lcd" uiname="ColorEdge CG279X">
  <viewbooth name="Booth"><lamp type="A"><xyY_x>0.35</xyY_x><xyY_y>0.36</xyY_y></lamp>
    <lamp type="B"><xyY_x>0.35</xyY_x></lamp></viewbooth>
</product></model></brand></displays>
)");
    // Parameters loaded earlier are dropped first, so that the lamps below come from the file just
    // written.
    unloadDDCParams();
    ASSERT_TRUE(ExtendedDisplayServices::initializeGlobalResources(dir.str(), true));
    OpenedCalibrator cal;
    const struct {
        const char* lamp;
        int16_t code;
        float x, y;
    } cases[] = {{"A", 1, 0.3457f - 0.35f, 0.3585f - 0.36f}, {"B", 1, 0, 0}, {"A", 3, 0, 0}, {"", 6, 0, 0}};
    for (const auto& c : cases) {
        displayParamsSelectViewBooth("Booth", c.lamp);
        EXPECT_EQ(cal->ComputexyCorrection(c.code), 0);
        EXPECT_NEAR(cal->fTarget.xyCorrection[0], c.x, 1e-6) << c.lamp << " " << c.code;
        EXPECT_NEAR(cal->fTarget.xyCorrection[1], c.y, 1e-6) << c.lamp << " " << c.code;
        // The correction must also reach the shared measuring object, not just the calibrator's
        // target record.
        EXPECT_NEAR(mtMeasure::sMEAS.mxyCorrection.x, c.x, 1e-6);
    }
    // The correction, the booth choice, the loaded parameters, the resources path and the screen
    // source are all shared state, so each is reset for the tests that follow.
    MT_SetxyCorrection(xyColor{0, 0});
    displayParamsSelectViewBooth("", "");
    unloadDDCParams();
    DisplayServices::resourcesPath.clear();
    DisplayServices::setSource([] { return std::vector<x11screens::ScreenInfo>{}; });
}
